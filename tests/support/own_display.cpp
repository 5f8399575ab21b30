// own_display COMMAND [ARGUMENT...]: runs the command on a virtual X server of its own and
// ends the server afterwards; exits with the command's status (128 + N after signal N).
//
// Every ctest test that opens a window or a GL context runs under it, so that no two tests
// ever share a display: none can type into, close or screenshot another's window, and none
// depends on a server that other tests' clients connect to and leave (tools/virtual_display.h
// says how the server is started). The command, like the server, ends with this process
// however it ends, so a test killed by ctest's timeout leaves neither behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/command_line.h"
#include "tools/virtual_display.h"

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

pid_t command = -1;

void forward(int signal) {
    if (command > 0) {
        kill(command, signal);
    }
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
    std::string display, error;
    const pid_t server = startVirtualDisplay(display, error);
    if (server < 0) {
        std::fprintf(stderr, "own_display: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);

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
    endVirtualDisplay(server);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
