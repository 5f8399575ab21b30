// Standard output's check; see standard_output.h.
#include "tools/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool flushStandardOutput(std::string& error) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int failure = errno;
    if (flushed && std::ferror(stdout) == 0) {
        return true;
    }
    // An earlier write's failure left only the stream's error, and perhaps no errno.
    error = std::string("could not write standard output: ") +
            (failure != 0 ? std::strerror(failure) : "a write failed");
    return false;
}

void finishStandardOutput(const char* tool) {
    std::string error;
    if (!flushStandardOutput(error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        std::exit(EXIT_FAILURE);
    }
}
