// The trace's file; see trace_file.h.
#include "bench/trace/trace_file.h"

#include <cerrno>
#include <cstring>

// Mode "w" empties a file that already exists.
std::FILE* openTraceFile(const std::string& path, std::string& error) {
    std::FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        error = "cannot write the trace to '" + path + "': " + std::strerror(errno);
    }
    return out;
}

bool closeTraceFile(std::FILE* out, const std::string& path, std::string& error) {
    // The flush pushes out what the stream still buffers, so a write that fails only now is seen
    // too; ferror holds a failure of an earlier write.
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    // fclose may change errno, so the flush's reason is kept before it.
    const int savedErrno = errno;
    const bool closed = out == stdout || std::fclose(out) == 0;
    if (!written || !closed) {
        error = "could not write the trace to '" + path +
                "': " + std::strerror(written ? errno : savedErrno);
        return false;
    }
    return true;
}
