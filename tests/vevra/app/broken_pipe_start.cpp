// Starts vevra with its standard output a pipe whose read end is closed before vevra runs, so
// that every line it prints meets a broken pipe, deterministically from its first line on.
#include <unistd.h>

int main() {
    constexpr int kNoExec = 127;
    int ends[2];
    if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        return kNoExec;
    }
    close(ends[1]);
    execl(VEVRA_PROGRAM, VEVRA_PROGRAM, static_cast<char*>(nullptr));
    return kNoExec;
}
