// Whole-file replacement by a temporary file and an exchange; see whole_file.h.
#include "vevra/gpu/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "vevra/gpu/temporary_file.h"

namespace {

bool writeAll(int fd, const std::string& text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(fd, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool moveIntoPlace(const std::string& temporary, const std::string& path) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        return std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (unlink(temporary.c_str()) == 0) {
        return true;
    }
    // What stood at the path cannot be removed (a folder exchanges as readily as a file): it
    // gets its name back, and the new text is left to the caller to remove.
    renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    return false;
}

}  // namespace

WholeFileResult writeWholeFile(const std::string& path, const std::string& text) {
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) {
        return WholeFileResult::OpenFailed;
    }
    const bool written = writeAll(fd, text);
    const bool closed = close(fd) == 0;
    if (!written || !closed || !moveIntoPlace(temporary, path)) {
        const int failure = errno;
        unlink(temporary.c_str());
        errno = failure;
        return WholeFileResult::WriteFailed;
    }
    return WholeFileResult::Written;
}
