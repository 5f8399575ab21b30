/*
 * Starts Xvfb as a child and learns its display number through a pipe, which the parent reads byte
 * by byte up to the newline, under a time limit. A start that yields no number is undone by the
 * same shutdown that callers use later: SIGTERM, a polled wait, then SIGKILL. The caller owns the
 * returned process id and ends it with endVirtualDisplay.
 */
#include "tools/virtual_display.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kScreen = "1280x1024x24";
// Milliseconds the server may take to start; a loaded machine can take seconds.
constexpr int kStartMs = 60000;
// Milliseconds the server may take to end once asked, before it is killed.
constexpr int kEndMs = 10000;
constexpr int kPollMs = 20;

pid_t startServer(int displayFd) {
    const pid_t server = forkTied();
    if (server == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        const std::string fd = std::to_string(displayFd);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen",
               "0", kScreen, static_cast<char*>(nullptr));
        _exit(127);
    }
    return server;
}

// The display number the server writes once it is ready, or "" if it gives none in time.
std::string readDisplayNumber(int fd) {
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    // Counts rounds, not elapsed time: a byte that arrives early still costs 20 ms, so at most
    // 60000 / 20 = 3000 rounds run.
    for (int waited = 0; waited < kStartMs; waited += kPollMs) {
        const int events = poll(&ready, 1, kPollMs);
        if (events < 0 && errno != EINTR) {
            return "";
        }
        if (events > 0) {
            char c = 0;
            if (read(fd, &c, 1) != 1) {
                return "";  // the server ended without a number
            }
            if (c == '\n') {
                return number;
            }
            number += c;
        }
    }
    return "";
}

}  // namespace

pid_t forkTied() {
    const pid_t parent = getpid();
    const pid_t child = fork();
    // The death signal covers only a parent that dies after prctl. If it died just before, getppid
    // already names another process and the child ends itself.
    if (child == 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) {
        _exit(127);
    }
    return child;
}

pid_t startVirtualDisplay(std::string& display, std::string& error) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error = "pipe failed";
        return -1;
    }
    const pid_t server = startServer(pipeFds[1]);
    // While the parent held this write end, a server that died would give no end of file, and the
    // read would wait out the whole limit.
    close(pipeFds[1]);
    const std::string number = server > 0 ? readDisplayNumber(pipeFds[0]) : "";
    close(pipeFds[0]);
    if (number.empty()) {
        error = "Xvfb gave no display number within " + std::to_string(kStartMs / 1000) +
                " s (try: Xvfb -displayfd 1 -noreset)";
        if (server > 0) {
            endVirtualDisplay(server);
        }
        return -1;
    }
    display = ":" + number;
    return server;
}

void endVirtualDisplay(pid_t server) {
    kill(server, SIGTERM);
    for (int waited = 0; waited < kEndMs; waited += kPollMs) {
        if (waitpid(server, nullptr, WNOHANG) == server) {
            return;
        }
        usleep(kPollMs * 1000);
    }
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}
