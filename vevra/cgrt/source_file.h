// Reading a program file into memory, with every way it can go wrong turned
// into a message instead of a crash or a hang: a missing or unreadable file,
// anything that is not a regular file (a FIFO or a device, directly or through
// a symlink, would stall start-up waiting for a writer; a folder), one larger
// than any program file could reasonably be, and a file holding NUL bytes
// (which would silently cut the text short wherever it is handled as a C
// string, and is never part of a text file).
#pragma once

#include <cstddef>
#include <string>

namespace cgrt {

// Largest program file accepted, in bytes.
constexpr std::size_t kMaxSourceBytes = 1 << 20;

struct SourceFile {
    bool ok = false;
    bool missing = false;  // there is no file of that name
    std::string text;
    std::string error;  // what went wrong, without the file name
};

SourceFile readSourceFile(const char* path);

}  // namespace cgrt
