// Temporary working directories for tests that depend on relative paths.
#include "scratch_dir.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// The constructor remembers the current directory, then makes a new folder and enters it; the
// destructor goes back before deleting it.
ScratchDir::ScratchDir() {
    char previous[PATH_MAX];
    if (getcwd(previous, sizeof previous)) {
        m_previous = previous;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vevra-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data())) {
        m_path = pattern;
        std::filesystem::current_path(m_path);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overloads report failure without throwing, which would end the program in a
    // destructor.
    std::filesystem::current_path(m_previous, ignored);
    // Empty when mkdtemp failed: no folder to remove.
    if (!m_path.empty()) {
        std::filesystem::remove_all(m_path, ignored);
    }
}

void ScratchDir::write(const std::string& name, const std::string& text) const {
    std::ofstream(m_path + "/" + name, std::ios::binary) << text;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream file(m_path + "/" + name, std::ios::binary);
    if (!file) {
        return std::string();
    }
    std::ostringstream text;
    // An empty file sets failbit on text, yet str() still returns an empty string.
    text << file.rdbuf();
    return text.str();
}
