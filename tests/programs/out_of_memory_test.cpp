// The programs under an address-space limit (ulimit -v) too small for them, each in a child of
// its own: every run ends with status 1 and the out-of-memory line as its last line on standard
// error, or runs (status 0, or, for a window program, still running when the bound ends it), never
// by a signal: not the abort of an uncaught std::bad_alloc, not the crash of the OpenGL driver's
// shader compiler. The benches end after their one step, so they run without that bound: on a
// loaded machine a bench cut off before it reached its allocation would look like one that runs.
// Where in the driver's start the memory runs out depends on the limit, so the GL programs run
// under a few limits across the band where they start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "shell_word.h"

#if defined(__SANITIZE_ADDRESS__)
#define CHECKED_BY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHECKED_BY_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// What timeout(1) returns when it ended the program: it was still running.
constexpr int kStillRunning = 124;

struct Ended {
    int status;  // -1 when a signal ended the shell
    std::string lastError;
    std::string errors;
};

// Runs PROGRAM with ARGUMENTS; with BOUNDED it is ended if it still runs after 10 s.
Ended runLimited(const std::string& program, const std::string& arguments, int megabytes,
                 bool bounded) {
    const ScratchFolder folder;
    const std::string limited = "ulimit -v " + std::to_string(megabytes * 1024) + " && exec " +
                                (bounded ? "timeout 10 " : "") + shellWord(program) + arguments;
    const std::string shell = "cd " + shellWord(folder.path().string()) + " && bash -c " +
                              shellWord(limited) + " 2>&1 >/dev/null </dev/null";
    FILE* pipe = popen(shell.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "", "popen failed"};
    }
    std::string errors;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        errors.append(buffer, n);
    }
    const int status = pclose(pipe);
    std::string last = errors;
    while (!last.empty() && last.back() == '\n') {
        last.pop_back();
    }
    last = last.substr(last.find_last_of('\n') + 1);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, last, errors};
}

TEST(OutOfMemory, EveryProgramEndsWithALineAndStatusOneNeverBySignal) {
#ifdef CHECKED_BY_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    const struct {
        const char* program;
        std::string path;
        std::string arguments;
        std::string advice;
        std::vector<int> megabytes;
        bool endless;  // runs until it is stopped, so under the bound
    } cases[] = {
        // The 400 x 400 sheet's matrices want 1.8 GB.
        {"lintor-bench",
         LINTOR_BENCH,
         " --grid 400 --steps 1",
         "try a smaller --grid",
         {400},
         false},
        {"vevra-bench",
         VEVRA_BENCH,
         " --grid 64 --steps 1",
         "try a smaller --grid",
         {240, 260, 280, 300},
         false},
        {"vevra", VEVRA_PROGRAM, " --grid 64 --run", "try a smaller --grid", {240, 260}, true},
        {"lintor",
         LINTOR_PROGRAM,
         "",
         "free some memory or raise the limit (ulimit -v)",
         {260, 300},
         true},
    };
    for (const auto& c : cases) {
        int outOfMemory = 0;
        for (const int megabytes : c.megabytes) {
            SCOPED_TRACE(std::string(c.program) + " under " + std::to_string(megabytes) + " MB");
            const Ended ended = runLimited(c.path, c.arguments, megabytes, c.endless);
            const std::string line = std::string(c.program) +
                                     ": out of memory (the address space is limited to " +
                                     std::to_string(megabytes) + " MB); " + c.advice;
            if (ended.status == 0 || (c.endless && ended.status == kStillRunning)) {
                continue;
            }
            EXPECT_EQ(ended.status, 1) << ended.errors;
            EXPECT_EQ(ended.lastError, line) << ended.errors;
            outOfMemory += ended.lastError == line;
        }
        EXPECT_GT(outOfMemory, 0) << c.program << " ran out of memory under none of the limits";
    }
}

}  // namespace
