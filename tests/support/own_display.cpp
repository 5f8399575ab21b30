// own_display COMMAND [ARGUMENT...]: runs the command on a virtual X server of its own and
// ends the server afterwards; exits with the command's status (128 + N after signal N).
//
// Every ctest test that opens a window or a GL context runs under it, so that no two tests
// ever share a display: none can type into, close or screenshot another's window, and none
// depends on a server that other tests' clients connect to and leave. The server is started
// with -displayfd, which makes it pick a free display number itself and write it to us once it
// accepts connections (no race with other servers starting at the same time), and with
// -noreset: by default the server resets itself when its last client disconnects, and drops
// a client that is connecting at that moment.
//
// Both children end with this process however it ends (PR_SET_PDEATHSIG), so a test killed
// by ctest's timeout leaves neither a server nor a program behind.
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/command_line.h"

namespace {

constexpr const char* kUsage =
    "Usage: own_display COMMAND [ARGUMENT...]\n"
    "\n"
    "Runs COMMAND with its arguments on a virtual X server of its own (Xvfb, one\n"
    "1280x1024x24 screen, DISPLAY set for COMMAND) and ends the server when COMMAND\n"
    "ends. Every test that opens a window or a GL context runs under it, so no two\n"
    "tests share a display. It reads and writes no files; Xvfb must be on PATH.\n"
    "Options are read only before COMMAND: own_display CMD --help runs CMD --help.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: that of COMMAND, 128 + N when signal N ended it, 127 when it\n"
    "could not be started, 1 when the X server gave no display within 60 s, 2 a\n"
    "bad command line.\n";

constexpr const char* kScreen = "1280x1024x24";
// Milliseconds the server may take to start; a loaded machine can take seconds.
constexpr int kStartMs = 60000;
// Milliseconds the server may take to end once asked, before it is killed.
constexpr int kEndMs = 10000;
constexpr int kPollMs = 20;

pid_t command = -1;

void forward(int signal) {
    if (command > 0) {
        kill(command, signal);
    }
}

// Forks a child that dies with this process; returns its id, 0 in the child.
pid_t forkTied() {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) {
        _exit(127);
    }
    return child;
}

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

void endServer(pid_t server) {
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

}  // namespace

int main(int argc, char** argv) {
    answerHelpAndVersion(argc, argv, "own_display", kUsage, 1);
    if (argc < 2) {
        std::fprintf(stderr,
                     "own_display: no COMMAND given\nTry 'own_display --help' for more "
                     "information.\n");
        return kUsageError;
    }
    if (argv[1][0] == '-') {
        refuseArgument("own_display", argv[1]);
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("own_display: pipe");
        return 1;
    }
    const pid_t server = startServer(pipeFds[1]);
    close(pipeFds[1]);
    const std::string number = readDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    if (number.empty()) {
        std::fprintf(stderr,
                     "own_display: Xvfb gave no display number within %d s "
                     "(try: Xvfb -displayfd 1 -noreset)\n",
                     kStartMs / 1000);
        endServer(server);
        return 1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signal, forward);
    }
    command = forkTied();
    if (command == 0) {
        execvp(argv[1], argv + 1);
        std::perror("own_display: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(command, &status, 0) < 0 && errno == EINTR) {
    }
    endServer(server);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
