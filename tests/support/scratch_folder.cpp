// The folder is made before the working directory changes and removed after it is restored, so
// a test never runs inside a folder that is about to go.
//
// A death test's child makes its fixture's folders and then ends in exit() without running
// their destructors; the folders still alive at exit are removed then, each only by the process
// that made it, so a forked child never removes its parent's.
#include "scratch_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::set<fs::path>& liveFolders();

pid_t maker = 0;  // the process that made the first folder and registered the exit handler

void removeLiveFolders() {
    if (getpid() != maker) {
        return;
    }
    std::error_code ignored;
    for (const fs::path& folder : liveFolders()) {
        fs::remove_all(folder, ignored);
    }
}

// Never destroyed, so a folder whose object outlives the exit handler still finds it.
std::set<fs::path>& liveFolders() {
    static std::set<fs::path>* folders = [] {
        maker = getpid();
        std::atexit(removeLiveFolders);
        return new std::set<fs::path>;
    }();
    return *folders;
}

}  // namespace

ScratchFolder::ScratchFolder(Use use) {
    std::string pattern = (fs::temp_directory_path() / "cloth-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
    liveFolders().insert(path_);
    if (use == kAsWorkingDirectory) {
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!previous_.empty()) {
        fs::current_path(previous_, ignored);
    }
    fs::remove_all(path_, ignored);
    liveFolders().erase(path_);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string file = *this / name;
    writeFile(file, bytes);
    return file;
}

std::string ScratchFolder::write(const std::string& name,
                                 const std::vector<unsigned char>& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
}

std::string ScratchFolder::read(const std::string& name) const {
    return readFile(*this / name);
}

std::vector<std::string> ScratchFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
