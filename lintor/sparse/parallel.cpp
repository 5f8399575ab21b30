// The step's thread count: fixed by the environment or the program, or
// following the machine's load; OpenMP runs the loops with it.
#include "lintor/sparse/parallel.h"

#include <omp.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The kernel's count of the tasks that are running or ready to run, at this
// moment, over all cores: the fourth field of /proc/loadavg, "R/T".
constexpr const char* kLoadFile = "/proc/loadavg";
// This process's threads, each with its state in its "stat".
constexpr const char* kOwnTasks = "/proc/self/task";
// Seconds between two looks at the load. A look reads one small file and one
// per thread of the process, 32 us with five threads (2000 looks timed on one
// core), a hundredth of a 40 x 40 step: once in this time it costs less
// than 0.1 %, and the count still follows the load within a few frames.
constexpr double kLookPeriod = 0.05;
// Bytes read of a thread's "stat": its number, its name in parentheses (at
// most 16 bytes) and its state come first.
constexpr int kStatHead = 64;

bool g_followsLoad = false;
bool g_countSet = false;  // by the environment or the program
int g_threads = 1;        // before any is set, no loop runs in parallel
double g_lastLook = 0.0;  // s, CLOCK_MONOTONIC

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

// Tasks running or ready to run: over the machine from the kernel's count,
// over this process from the states of its threads. libgomp lets a thread
// that waits for work spin for some milliseconds, and such a thread counts
// as running.
int runningTasks() {
    std::FILE* file = std::fopen(kLoadFile, "r");
    if (file == nullptr) {
        return -1;
    }
    int running = -1;
    if (std::fscanf(file, "%*f %*f %*f %d/", &running) != 1) {
        running = -1;
    }
    std::fclose(file);
    return running;
}

int ownRunningThreads() {
    int running = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(kOwnTasks, error)) {
        std::FILE* file = std::fopen((task.path() / "stat").c_str(), "r");
        if (file == nullptr) {
            continue;
        }
        char state = '?';
        // pid (comm) state ...; comm may hold spaces and parentheses.
        char line[kStatHead];
        if (std::fgets(line, sizeof line, file) != nullptr) {
            const char* close = std::strrchr(line, ')');
            if (close != nullptr && close[1] == ' ') {
                state = close[2];
            }
        }
        std::fclose(file);
        running += state == 'R';
    }
    return running;
}

// The cores that no other task wants at this moment; none when the counts
// cannot be read, so that the step keeps to one thread.
int freeCores() {
    const int machine = runningTasks();
    if (machine < 0) {
        return 0;
    }
    return omp_get_num_procs() - (machine - ownRunningThreads());
}

double seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void chooseFromLoad() {
    g_lastLook = seconds();
    useThreads(std::clamp(freeCores(), 1, kDefaultThreads));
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
        chooseFromLoad();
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
    if (seconds() - g_lastLook >= kLookPeriod) {
        chooseFromLoad();
    }
}

int stepThreads() {
    return g_threads;
}

int stepThread() {
    return omp_get_thread_num();
}
