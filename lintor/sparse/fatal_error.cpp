// The containers' fatal report: message, flush, failure exit.
#include "lintor/sparse/fatal_error.h"

#include <cstdio>
#include <cstdlib>

void fatalError(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(EXIT_FAILURE);
}
