#include "vevra/app/out_of_memory.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// The line, written out when the handlers are installed: a handler that runs
// once memory is gone can neither format nor allocate.
char g_line[512];
size_t g_lineLength = 0;
std::terminate_handler g_previousTerminate = nullptr;
struct sigaction g_previousSegv = {};
struct sigaction g_previousBus = {};
struct sigaction g_previousAbort = {};

// A mapping this large that cannot be made says the address space is spent.
constexpr size_t kProbeBytes = size_t(1) << 20;
// The signal handler's own stack: a fault may come from a spent stack, too.
constexpr size_t kSignalStackBytes = 64 * 1024;
alignas(16) char g_signalStack[kSignalStackBytes];

// The line starts a line of its own: what went before may have been cut anywhere.
[[noreturn]] void reportAndExit(bool fromSignal) {
    if (fromSignal) {
        const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
        (void)ignored;
    } else {
        std::fflush(stdout);
        std::fflush(stderr);
    }
    const ssize_t ignored = write(STDERR_FILENO, g_line, g_lineLength);
    (void)ignored;
    _exit(EXIT_FAILURE);
}

void onTerminate() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            reportAndExit(false);
        } catch (...) {
        }
    }
    if (g_previousTerminate != nullptr) {
        g_previousTerminate();
    }
    std::abort();
}

bool addressSpaceSpent() {
    void* probe = mmap(nullptr, kProbeBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) {
        return true;
    }
    munmap(probe, kProbeBytes);
    return false;
}

struct sigaction* previousHandler(int signal) {
    switch (signal) {
        case SIGSEGV:
            return &g_previousSegv;
        case SIGBUS:
            return &g_previousBus;
        default:
            return &g_previousAbort;
    }
}

void onFault(int signal) {
    if (addressSpaceSpent()) {
        reportAndExit(true);
    }
    // Not a lack of memory: the signal ends the process as it would have (a sanitizer's handler
    // reports it). A fault comes again from the instruction that made it once the handler
    // returns; an abort is raised again, pending until then.
    sigaction(signal, previousHandler(signal), nullptr);
    if (signal == SIGABRT) {
        raise(SIGABRT);
    }
}

}  // namespace

void endOnOutOfMemory(const char* program, const char* advice) {
    struct rlimit limit = {};
    char limitText[128] = "";
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::snprintf(limitText, sizeof limitText, " (the address space is limited to %llu MB)",
                      static_cast<unsigned long long>(limit.rlim_cur >> 20));
    }
    const int length = std::snprintf(g_line, sizeof g_line, "%s: out of memory%s; %s\n", program,
                                     limitText, advice);
    g_lineLength = length < 0 ? 0 : std::min(size_t(length), sizeof g_line - 1);
    g_previousTerminate = std::set_terminate(onTerminate);

    // An alternate stack that is already there (a sanitizer's) is kept.
    stack_t stack = {};
    if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
        stack.ss_sp = g_signalStack;
        stack.ss_size = sizeof g_signalStack;
        stack.ss_flags = 0;
        sigaltstack(&stack, nullptr);
    }
    struct sigaction fault = {};
    fault.sa_handler = onFault;
    fault.sa_flags = SA_ONSTACK;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, &g_previousSegv);
    sigaction(SIGBUS, &fault, &g_previousBus);
    sigaction(SIGABRT, &fault, &g_previousAbort);
}
