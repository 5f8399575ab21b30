/*
 * Finds a substitute for an input file absent from the working directory, by way of the running
 * executable's own location. Each check that fails ends in an empty string, and the notice is
 * printed only once a copy is found.
 */
#include "lintor/app/installed_data.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef LINTOR_INSTALLED_DATA_DIR
#error "LINTOR_INSTALLED_DATA_DIR must name the data folder relative to the program's folder"
#endif

namespace {

// The installed data folder, or "" when there is none.
std::filesystem::path installedDataFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    // Resolves ".." as text: /opt/bin/lintor with ../share/cloth/lintor gives
    // /opt/share/cloth/lintor.
    const std::filesystem::path folder =
        (program.parent_path() / LINTOR_INSTALLED_DATA_DIR).lexically_normal();
    return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

}  // namespace

std::string installedCopyOfMissing(const std::string& file) {
    std::error_code error;
    // The link itself is examined, so a dangling symlink counts as present and gets no substitute.
    if (std::filesystem::symlink_status(file, error).type() !=
        std::filesystem::file_type::not_found) {
        return "";
    }
    const std::filesystem::path folder = installedDataFolder();
    if (folder.empty() || !std::filesystem::exists(folder / file, error)) {
        return "";
    }
    const std::string copy = (folder / file).string();
    std::fprintf(stderr, "%s mangler i arbeidskatalogen; bruker %s i stedet\n", file.c_str(),
                 copy.c_str());
    return copy;
}
