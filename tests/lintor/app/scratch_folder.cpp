// mkdtemp gives a unique folder even when several test binaries run at once.
#include "scratch_folder.h"

#include <cstdlib>
#include <fstream>

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the six X's in place, so the string must be writable and is copied to
    // path_ only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "lintor-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports file system errors without throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string& name,
                                 const std::vector<unsigned char>& bytes) const {
    const std::string file = (path_ / name).string();
    // The stream closes on return, so the bytes are flushed before the caller opens the file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}
