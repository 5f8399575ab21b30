// The step's thread count: fixed by the environment or the program, or
// following the machine's load (lintor/sparse/thread_policy.h); OpenMP runs
// the loops with it.
#include "lintor/sparse/parallel.h"

#include <omp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "lintor/sparse/core_load.h"
#include "lintor/sparse/thread_policy.h"

namespace {

// Seconds between two looks at the load. A look reads /proc/stat and the affinity mask, 22 us
// (2000 looks timed on one core), a few thousandths of a 40 x 40 step: once in this time it
// costs less than 0.1 %, and the count still follows the load within a few frames.
constexpr double kLookPeriod = 0.05;

bool g_followsLoad = false;
bool g_countSet = false;  // by the environment or the program
int g_threads = 1;        // before any is set, no loop runs in parallel
// The machine at the last look, and now; the counts are what happened between.
LoadSnapshot g_lastLook;
LoadSnapshot g_thisLook;

// The count a variable asks for, 0 if it is unset; an invalid value is
// reported and counts as unset. quiet: no report.
int countFrom(const char* variable, bool quiet) {
    const char* text = std::getenv(variable);
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || count < 1 || count > kMaxStepThreads) {
        if (!quiet) {
            std::printf(
                "%s=\"%s\" er ikke et heltall fra 1 til %d; bruker opptil %d tr\xe5"
                "der etter maskinens last\n",
                variable, text, kMaxStepThreads, kDefaultThreads);
        }
        return 0;
    }
    return static_cast<int>(count);
}

int environmentCount(bool quiet) {
    if (std::getenv("LINTOR_THREADS") != nullptr) {
        return countFrom("LINTOR_THREADS", quiet);
    }
    return countFrom("OMP_NUM_THREADS", quiet);
}

void useThreads(int count) {
    if (count != g_threads) {
        omp_set_num_threads(count);
        g_threads = count;
    }
}

// From the counts since the last look; one thread when they cannot be read.
void chooseFromLoad() {
    CoreCounts counts;
    const bool read = countsBetween(g_lastLook, g_thisLook, counts);
    useThreads(read ? threadsFor(counts, g_threads) : 1);
    std::swap(g_lastLook, g_thisLook);
}

}  // namespace

int threadsFromEnvironment() {
    return environmentCount(false);
}

void readStepThreads() {
    if (g_countSet) {
        return;
    }
    g_countSet = true;
    const int count = threadsFromEnvironment();
    // OpenMP took OMP_NUM_THREADS as it found it, and a count past what it
    // can start ends the process at the first loop: set it in any case.
    setStepThreads(count > 0 ? count : 1);
    g_followsLoad = count == 0;
    if (g_followsLoad) {
        takeSnapshot(g_lastLook);
    }
}

void setStepThreads(int count) {
    g_countSet = true;
    g_followsLoad = false;
    omp_set_num_threads(count);
    g_threads = count;
}

void followLoad(int n) {
    if (!g_followsLoad || n < kParallelParticles) {
        return;
    }
    if (monotonicSeconds() - g_lastLook.wall >= kLookPeriod) {
        takeSnapshot(g_thisLook);
        chooseFromLoad();
    }
}

int stepThreads() {
    return g_threads;
}

int stepThread() {
    return omp_get_thread_num();
}
