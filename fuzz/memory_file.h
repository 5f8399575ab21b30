// MemoryFile: fuzz input as a file that the readers can open by name. The readers take a file
// name, not bytes, and the file lives in memory, so a run of millions of inputs never touches
// the disk and leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
  public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the file's content.
    void write(const uint8_t* data, size_t size);
    // A name that opens the file from its start.
    const char* path() const { return path_.c_str(); }

  private:
    int fd_;
    std::string path_;
};
