// Processes with fork and exec; the window through xdotool and one client message over Xlib.
// The mount namespace is made in the child between fork and exec, so the rest of the machine
// never sees the overlay.
#include "program_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Exit status of the child when the overlay cannot be made.
constexpr int NO_OVERLAY = 126;
// Shared by every failure after the overlay step: changing folder, setting up the streams and the
// exec itself.
constexpr int NO_EXEC = 127;
constexpr auto POLL = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// The cast is needed because fractional seconds do not convert implicitly to the clock's integer
// ticks. The steady clock keeps a deadline unaffected by changes of the system time.
Clock::time_point after(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The shell's exit status is dropped, so a failed command and one that prints nothing both give
// "".
std::string commandOutput(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    pclose(pipe);
    return output;
}

// Runs in the forked child and leaves only through exec or _exit, which skips the exit handlers
// and stdio buffers copied from the test process.
[[noreturn]] void startChild(const std::string& program, const std::string& folder,
                             const RunOptions& options) {
    if (!options.overlayFolder.empty()) {
        // The order matters: new namespace first, then every mount made private, since a shared
        // mount would pass the bind on to the rest of the machine.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(options.overlayFolder.c_str(), options.hiddenFolder.c_str(), nullptr, MS_BIND,
                  nullptr) != 0) {
            _exit(NO_OVERLAY);
        }
    }
    if (chdir(folder.c_str()) != 0) {
        _exit(NO_EXEC);
    }
    // open returns the lowest free number, so the next open gets 0. With input closed, out.txt
    // takes 0 and is copied to 1; dup2 drops close-on-exec from the copy, while 0 itself closes at
    // exec.
    close(0);
    if (options.streams == RunOptions::INPUT_CLOSED) {
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(NO_EXEC);
        }
    } else {
        close(1);
        close(2);
        // Descriptor 0 is free here, so /dev/null lands on it without dup2, and lacking O_CLOEXEC
        // it stays open in the program.
        if (options.streams == RunOptions::OUTPUT_CLOSED && open("/dev/null", O_RDONLY) != 0) {
            _exit(NO_EXEC);
        }
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(NO_EXEC);
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/cloth-hostile-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = made;
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports a failure instead of throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed when this statement ends, so the file can be read
    // on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns without waiting for the exec; a child that could not start shows up later as exit status
// 126 or 127.
ProgramRun::ProgramRun(const std::string& program, const std::string& folder,
                       const RunOptions& options)
    : folder_(folder) {
    pid_ = fork();
    if (pid_ == 0) {
        startChild(program, folder, options);
    }
}

ProgramRun::~ProgramRun() {
    // Once the status is collected pid_ is -1, so a reused process id is never killed.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// The title goes into a regular expression inside single quotes, so it must hold no quote, and
// pattern characters keep their meaning. The wait ends early if the program exits.
bool ProgramRun::findWindow(const std::string& title, double seconds) {
    const auto end = after(seconds);
    while (Clock::now() < end && alive()) {
        const std::string id = commandOutput("xdotool search --pid " + std::to_string(pid_) +
                                             " --name '^" + title + "$' 2>/dev/null");
        if (!id.empty()) {
            window_ = id.substr(0, id.find('\n'));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void ProgramRun::key(const std::string& name, int times, int delayMs) {
    if (window_.empty()) {
        return;
    }
    // Blocks until xdotool ends, at most 120 seconds: 1000 presses 12 ms apart take about 12
    // seconds.
    commandOutput("timeout 120 xdotool key --window " + window_ + " --repeat " +
                  std::to_string(times) + " --delay " + std::to_string(delayMs) + " " + name +
                  " 2>/dev/null");
}

void ProgramRun::requestClose() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || window_.empty()) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::stoul(window_));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask delivers the event to the client that created the window. Closing the
    // display then flushes the request.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

bool ProgramRun::alive() {
    // A zero wait still makes one waitpid call, so this may collect the exit status.
    return exitStatus(0.0) == -1;
}

int ProgramRun::exitStatus(double seconds) {
    const auto end = after(seconds);
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Marks the child as reaped; later calls skip the loop and return the stored status.
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            break;
        }
        if (Clock::now() >= end) {
            return -1;
        }
        std::this_thread::sleep_for(POLL);
    }
    return status_;
}

long ProgramRun::residentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Skips the six characters of "VmRSS:"; atol passes the blanks and stops before the
            // unit.
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

std::string ProgramRun::descriptorTarget(int fd) const {
    std::error_code missing;
    const fs::path target =
        fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), missing);
    // A process that is gone also gives "", so the answer means a closed descriptor only while the
    // program runs.
    return missing ? "" : target.string();
}

bool hasSanitizerReport(const std::string& text) {
    // The second pattern is needed because undefined behaviour reports can carry "runtime error:"
    // without a sanitizer's name.
    return text.find("Sanitizer") != std::string::npos ||
           text.find("runtime error:") != std::string::npos;
}
