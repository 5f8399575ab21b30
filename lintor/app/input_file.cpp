// open(2) with O_NONBLOCK returns at once for a FIFO and for devices that would wait for a
// peer; fstat on the open descriptor then decides, so a symlink is judged by what it points to
// and nothing can be swapped in between the check and the read.
#include "lintor/app/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

std::FILE* openRegularFile(const char* fileName, OpenFailure& failure) {
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = OpenFailure::CannotOpen;
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        failure = OpenFailure::NotRegular;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1) {
        file = fdopen(fd, "rb");
    }
    if (file == nullptr) {
        close(fd);
        failure = OpenFailure::CannotOpen;
        return nullptr;
    }
    failure = OpenFailure::None;
    return file;
}

void reportOpenFailure(const char* fileName, OpenFailure failure, int error) {
    std::fprintf(stderr, "%s: %s\n", fileName,
                 failure == OpenFailure::NotRegular ? "not a regular file" : std::strerror(error));
}

bool imageSizeAllowed(long width, long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           size_t(width) * size_t(height) <= kMaxImagePixels;
}
