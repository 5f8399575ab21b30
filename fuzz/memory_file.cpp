// The file is a memfd; /proc/self/fd/N opens a new description of it, so every fopen reads
// from offset 0 whatever the earlier reads did.
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

MemoryFile::MemoryFile() : fd_(memfd_create("fuzz-input", 0)) {
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    close(fd_);
}

void MemoryFile::write(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) {
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
        if (n <= 0) {
            std::abort();
        }
        done += size_t(n);
    }
}
