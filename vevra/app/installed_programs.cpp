/*
 * Derives the program files' folder from the running executable's own path; if a lookup fails, the
 * earlier setting stays.
 */
#include "vevra/app/installed_programs.h"

#include <filesystem>
#include <system_error>

#include "vevra/gpu/cg_struct.h"

#ifndef VEVRA_INSTALLED_PROGRAM_DIR
#error "VEVRA_INSTALLED_PROGRAM_DIR must name the program files' folder relative to the program's"
#endif

void useInstalledProgramFiles() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return;
    }
    // Folds '..' textually: /opt/bin/vevra with ../share gives /opt/share.
    const std::filesystem::path folder =
        (program.parent_path() / VEVRA_INSTALLED_PROGRAM_DIR).lexically_normal();
    if (std::filesystem::is_directory(folder, error)) {
        setShippedProgramFolder(folder.string());
    }
}
