// Reading a program file; see source_file.h.
//
// open(2) with O_NONBLOCK returns at once for a FIFO and for a device that
// would wait for a peer; fstat on the open descriptor then decides, so a
// symlink is judged by what it points to and nothing can be swapped in
// between the check and the read. On a regular file O_NONBLOCK changes
// nothing, so the reads below are plain ones.
#include "vevra/cgrt/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cgrt {
namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

// Appends the whole file to `text`; an error message, or "" when it was read.
std::string readAll(int fd, std::string& text) {
    char chunk[kReadChunkBytes];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::string("cannot read the file: ") + std::strerror(errno);
        }
        if (got == 0) {
            return "";
        }
        if (text.size() + static_cast<std::size_t>(got) > kMaxSourceBytes) {
            return "the file is larger than " + std::to_string(kMaxSourceBytes) + " bytes";
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

SourceFile readSourceFile(const char* path) {
    SourceFile result;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.missing = errno == ENOENT;
        result.error = std::string("cannot open the file: ") + std::strerror(errno);
        return result;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        result.error = std::string("cannot read the file: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        result.error = "not a regular file";
    } else {
        result.error = readAll(fd, result.text);
    }
    close(fd);
    if (result.error.empty()) {
        const std::size_t nul = result.text.find('\0');
        if (nul != std::string::npos) {
            result.error = "the file holds a NUL byte at offset " + std::to_string(nul);
        }
    }
    result.ok = result.error.empty();
    if (!result.ok) {
        result.text.clear();
    }
    return result;
}

}  // namespace cgrt
