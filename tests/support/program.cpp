// Processes with fork and exec; the display queried and the close request sent over Xlib; keys
// and the mouse through xdotool; screenshots through ImageMagick's import, which writes a
// binary PPM small enough to parse here. The mount namespace is made in the child between fork
// and exec, so the rest of the machine never sees the overlay. It lies inside a user namespace
// of the child's own, which Linux lets a user who is not root make (Debian 12 does by default):
// there the user's own ids map to themselves, so what the program writes is the user's as ever,
// and the bind mount needs no root.
#include "program.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib defines None, which gtest also uses as a name: gtest (through program.h) goes first.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scratch_folder.h"
#include "shell_word.h"

namespace fs = std::filesystem;

namespace {

// Seconds any one xdotool or import call may take.
constexpr int kCommandSeconds = 20;
// Seconds a killed program's window may take to leave the display.
constexpr double kWindowGoneSeconds = 10;
// Bytes of each stream a report shows, from the end: the lines before a failure are the ones
// that explain it, and a long run prints thousands.
constexpr size_t kReportTail = 8000;

// Cuts by bytes, so the first line shown may start in the middle: a text of 8500 bytes becomes a
// note of 500 bytes before, then the last 8000.
std::string tail(const std::string& text) {
    if (text.size() <= kReportTail) {
        return text;
    }
    return "[... " + std::to_string(text.size() - kReportTail) + " bytes before ...]\n" +
           text.substr(text.size() - kReportTail);
}

// Runs the command through the shell and collects its output until end of file. pclose waits for
// the command to end, so a file it writes is finished on return; its exit status is dropped, and
// callers judge by the result instead.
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

// The command must be a single simple one: in a pipeline or list the shell would apply the time
// limit and the redirection to a part of it only.
std::string underTimeout(const std::string& command) {
    return "timeout " + std::to_string(kCommandSeconds) + " " + command + " 2>/dev/null";
}

// Binary PPM (P6, maximum 255) into a Screenshot; an unreadable file gives an empty one.
Screenshot readPpm(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Screenshot shot;
    in >> magic >> shot.width >> shot.height >> maximum;
    // Exactly one whitespace byte separates the maximum from the pixels. Left unread, it would
    // shift every colour by one byte.
    in.get();
    if (!in || magic != "P6" || maximum != 255 || shot.width <= 0 || shot.height <= 0) {
        return Screenshot{};
    }
    // The cast comes first so that the product is computed in size_t: 1280 x 1024 x 3 gives
    // 3932160 bytes.
    shot.rgb.resize(size_t(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    // A file that ends before the last pixel sets the stream's fail state, so a half-written
    // picture counts as none.
    return in ? shot : Screenshot{};
}

// A connection to the test's display for one query. Windows come and go while a query runs;
// the error a vanished window gives is expected, so it is ignored instead of ending the test.
class XConnection {
  public:
    XConnection() : display_(XOpenDisplay(nullptr)) {
        // Xlib's default handler would exit the process. The handler is set for the whole process,
        // not for this connection, and stays set after the object is gone.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XConnection() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_; }

    // The mapped children of the root window, the top-level windows with no window manager.
    std::vector<Window> mappedTopLevel() const {
        std::vector<Window> mapped;
        if (display_ == nullptr) {
            return mapped;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0) {
            return mapped;
        }
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // A window destroyed since XQueryTree listed it gives 0 here and is skipped.
            if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                mapped.push_back(children[i]);
            }
        }
        XFree(children);
        return mapped;
    }

    // Needs an open display; waitForWindow returns early without one. Xlib allocates the name, so
    // it is copied before XFree.
    std::string title(Window window) const {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) == 0 || name == nullptr) {
            return "";
        }
        std::string title = name;
        XFree(name);
        return title;
    }

    // Without a display the answer is false, which lets the wait in Program's destructor finish.
    bool exists(Window window) const {
        XWindowAttributes attributes;
        return display_ != nullptr && XGetWindowAttributes(display_, window, &attributes) != 0;
    }

  private:
    Display* display_;
};

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return written;
}

// Makes a user and a mount namespace for this single-threaded process, its ids mapped to
// themselves.
bool enterOwnNamespaces() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // Without "deny" an unprivileged process may not write its group map.
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           writeProcFile("/proc/self/setgroups", "deny") &&
           writeProcFile("/proc/self/uid_map",
                         std::to_string(uid) + " " + std::to_string(uid) + " 1\n") &&
           writeProcFile("/proc/self/gid_map",
                         std::to_string(gid) + " " + std::to_string(gid) + " 1\n");
}

// Binds `shown` over `hidden` for this process alone.
bool enterOverlay(const std::string& shown, const std::string& hidden) {
    return enterOwnNamespaces() &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(shown.c_str(), hidden.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

[[noreturn]] void startChild(const std::string& program, const std::string& folder,
                             const ProgramOptions& options, pid_t test) {
    // Ends with the test process, however that ends; if it has already gone, do not start.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test) {
        _exit(Program::kNoExec);
    }
    if (!options.overlayFolder.empty() &&
        !enterOverlay(options.overlayFolder, options.hiddenFolder)) {
        _exit(Program::kNoOverlay);
    }
    if (chdir(folder.c_str()) != 0) {
        _exit(Program::kNoExec);
    }
    // The output files are made whatever streams the program gets, so that reading them tells
    // "nothing written" from "not started".
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        _exit(Program::kNoExec);
    }
    close(0);
    if (options.streams == ProgramOptions::kInputClosed) {
        if (dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(Program::kNoExec);
        }
    } else {
        close(1);
        close(2);
        if (options.streams == ProgramOptions::kOutputClosed && open("/dev/null", O_RDONLY) != 0) {
            _exit(Program::kNoExec);
        }
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : options.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(Program::kNoExec);
}

}  // namespace

bool canMakeOverlay() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(enterOwnNamespaces() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

Program::Program(const std::string& program, const std::string& folder,
                 const ProgramOptions& options)
    : folder_(folder) {
    // Taken before the fork so that the child can compare it with getppid() and notice a parent
    // that has already died.
    const pid_t test = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        startChild(program, folder, options, test);
    }
}

Program::~Program() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (window_ != 0) {
        const XConnection x;
        waitUntil([&] { return !x.exists(window_); }, kWindowGoneSeconds, "the window to go");
        const std::vector<int> held = keysHeldDown();
        if (!held.empty()) {
            std::string codes;
            for (const int code : held) {
                codes += " " + std::to_string(code);
            }
            ADD_FAILURE() << "keys held down on the display after the window went, keycodes"
                          << codes;
        }
    }
}

testing::AssertionResult Program::failed(testing::AssertionResult failure) {
    return failure << "\n" << report();
}

testing::AssertionResult Program::waitForWindow(const std::string& title, double seconds) {
    // Forgets any earlier window, so a failed wait leaves none for the other calls to act on.
    window_ = 0;
    const XConnection x;
    if (x.display() == nullptr) {
        return testing::AssertionFailure() << "no X server: DISPLAY is \""
                                           << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                                           << "\" (ctest runs this test under own_display)";
    }
    testing::AssertionResult found = waitUntil(
        [&] {
            for (const Window window : x.mappedTopLevel()) {
                if (x.title(window) == title) {
                    window_ = window;
                }
            }
            // Also stops when the program has ended, so a crash at start is reported at once
            // rather than after the full time limit.
            return window_ != 0 || !alive();
        },
        seconds, "a mapped window titled \"" + title + "\"");
    if (!found || window_ == 0) {
        window_ = 0;
        return failed(found ? testing::AssertionFailure()
                                  << "the program ended before it mapped a window titled \""
                                  << title << "\""
                            : found);
    }
    return found;
}

// Reads the whole file again on each try, and a last line still without its newline counts too.
// The end of the program does not cut the wait short.
testing::AssertionResult Program::waitForLines(const std::string& start, int count,
                                               double seconds) {
    testing::AssertionResult seen = waitUntil(
        [&] { return countLinesStartingWith(standardOutput(), start) >= count; }, seconds,
        std::to_string(count) + " lines of standard output starting with \"" + start + "\"");
    return seen ? seen : failed(seen);
}

testing::AssertionResult Program::waitForFile(const std::string& path, double seconds) {
    testing::AssertionResult made =
        waitUntil([&] { return fs::exists(path); }, seconds, "the file " + path);
    return made ? made : failed(made);
}

// Counts the windows of the whole display, whoever made them, and is content with more than
// `count`.
testing::AssertionResult Program::waitForMappedWindows(int count, double seconds) {
    const XConnection x;
    testing::AssertionResult shown =
        waitUntil([&] { return int(x.mappedTopLevel().size()) >= count; }, seconds,
                  std::to_string(count) + " mapped windows on the display");
    return shown ? shown : failed(shown);
}

// On a timeout the status is kRunning, which matches no real exit status, so it takes the failure
// path. Passing kSignalled waits for an end by signal.
testing::AssertionResult Program::waitForExit(int expected, double seconds) {
    const int status = exitStatus(seconds);
    if (status == expected) {
        return testing::AssertionSuccess();
    }
    return failed(testing::AssertionFailure() << "expected the program to end with status "
                                              << expected << " within " << seconds << " s");
}

int Program::exitStatus(double seconds) {
    if (pid_ > 0) {
        int status = 0;
        if (!waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds,
                       "the program's end")) {
            return kRunning;
        }
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return status_;
}

// Sent events, not the keyboard of the server (through the XTEST extension, which xdotool uses
// for a window that has the focus): a press that way, whose window closes before its release,
// leaves the key down on the server for every later client. Both events of a key are flushed
// together; an error because the window has gone meanwhile is ignored by the connection.
void Program::key(const std::string& name, int times, int delayMs) {
    const XConnection x;
    if (x.display() == nullptr || window_ == 0) {
        ADD_FAILURE() << "no window to send the key " << name << " to";
        return;
    }
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(x.display(), symbol);
    if (code == 0) {
        ADD_FAILURE() << "the display has no key " << name;
        return;
    }
    // A symbol that the key gives only with Shift.
    const unsigned state = XkbKeycodeToKeysym(x.display(), code, 0, 0) == symbol ? 0 : ShiftMask;
    for (int i = 0; i < times; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        }
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            XKeyEvent& key = event.xkey;
            key.type = type;
            key.display = x.display();
            key.window = window_;
            key.root = DefaultRootWindow(x.display());
            key.time = CurrentTime;
            key.x = key.y = key.x_root = key.y_root = 1;
            key.state = state;
            key.keycode = code;
            key.same_screen = True;
            XSendEvent(x.display(), window_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       &event);
        }
        XSync(x.display(), False);
    }
}

// The arguments pass through the shell, so special characters need quoting by the caller. The loop
// ends because the decimal window id that replaces each "%w" contains no "%w" itself.
void Program::xdotool(std::string arguments) {
    const std::string window = std::to_string(window_);
    for (size_t at = arguments.find("%w"); at != std::string::npos; at = arguments.find("%w")) {
        arguments.replace(at, 2, window);
    }
    commandOutput(underTimeout("xdotool " + arguments));
}

void Program::requestClose() {
    const XConnection x;
    if (x.display() == nullptr || window_ == 0) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
    // With format 32 Xlib takes the data as an array of long, whatever the size of long is.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the program.
    XSendEvent(x.display(), window_, False, NoEventMask, &event);
    XFlush(x.display());
}

Screenshot Program::screenshot() {
    const std::string file = folder_ + "/shot.ppm";
    fs::remove(file);
    commandOutput(underTimeout("import -window " + std::to_string(window_) + " -depth 8 " +
                               shellWord("ppm:" + file)));
    return readPpm(file);
}

// Ask only after a sign that the program is up, such as its window: before exec the child still
// has the test's descriptors. Once the status has been collected, pid_ is -1 and the result is "".
std::string Program::descriptorTarget(int fd) const {
    std::error_code missing;
    const fs::path target =
        fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), missing);
    return missing ? "" : target.string();
}

std::string Program::standardOutput() const {
    return readFile(folder_ + "/out.txt");
}

std::string Program::standardError() const {
    return readFile(folder_ + "/err.txt");
}

std::string Program::report() {
    std::ostringstream text;
    const int status = exitStatus(0.0);
    if (status == kRunning) {
        text << "the program still runs";
    } else if (status == kSignalled) {
        text << "signal " << signal_ << " (" << strsignal(signal_) << ") ended the program";
    } else {
        text << "the program ended with status " << status;
    }
    text << "\n--- standard output:\n"
         << tail(standardOutput()) << "\n--- standard error:\n"
         << tail(standardError()) << "\n---";
    return text.str();
}

std::vector<int> keysHeldDown() {
    const XConnection x;
    std::vector<int> held;
    if (x.display() == nullptr) {
        return held;
    }
    char keys[32] = {};
    XQueryKeymap(x.display(), keys);
    for (int code = 0; code < 256; ++code) {
        if ((keys[code / 8] >> (code % 8)) & 1) {
            held.push_back(code);
        }
    }
    return held;
}

// The second pattern catches undefined behaviour reports, whose lines need not name a sanitizer.
bool hasSanitizerReport(const std::string& text) {
    return text.find("Sanitizer") != std::string::npos ||
           text.find("runtime error:") != std::string::npos;
}

// For "a\nab\nb" and the start "a" the lines begin at 0, 2 and 5 and the count is 2. A line
// shorter than `start` does not match, even at the end of the text.
int countLinesStartingWith(const std::string& text, const std::string& start) {
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        count += text.compare(at, start.size(), start) == 0;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}
