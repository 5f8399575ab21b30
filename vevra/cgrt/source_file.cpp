// Reading a program file; see source_file.h.
#include "vevra/cgrt/source_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cgrt {
namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

}  // namespace

SourceFile readSourceFile(const char* path) {
    SourceFile result;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        result.missing = errno == ENOENT;
        result.error = std::string("cannot open the file: ") + std::strerror(errno);
        return result;
    }
    char chunk[kReadChunkBytes];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (result.text.size() + got > kMaxSourceBytes) {
            result.error = "the file is larger than " + std::to_string(kMaxSourceBytes) + " bytes";
            break;
        }
        result.text.append(chunk, got);
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                result.error = std::string("cannot read the file: ") + std::strerror(errno);
            }
            break;
        }
    }
    std::fclose(file);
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
