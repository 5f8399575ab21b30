// The step's thread count, kept by OpenMP.
#include "lintor/sparse/parallel.h"

#include <omp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Keeps the thread count in OpenMP itself, with no copy here, so readStepThreads changes it
// through setStepThreads, and a refused LINTOR_THREADS is answered with the count stepThreads
// still reports.
void readStepThreads() {
    const char* text = std::getenv("LINTOR_THREADS");
    if (text == nullptr) {
        return;
    }
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    // "abc" stops at its start, "12x" before its end, and errno catches numbers beyond long.
    if (end == text || *end != '\0' || errno != 0 || count < 1 || count > kMaxStepThreads) {
        std::printf(
            "LINTOR_THREADS=\"%s\" er ikke et heltall fra 1 til %d; bruker %d tr\xe5"
            "der\n",
            text, kMaxStepThreads, stepThreads());
        return;
    }
    setStepThreads(static_cast<int>(count));
}

void setStepThreads(int count) {
    omp_set_num_threads(count);
}

int stepThreads() {
    return omp_get_max_threads();
}

int stepThread() {
    return omp_get_thread_num();
}
