// Process control with fork and exec; window access through xdotool and ImageMagick's import,
// which writes a binary PPM that is small enough to parse here. The close request is the one
// client message a window manager would send, since the virtual X server runs none.
#include "window_driver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int COMMAND_TIMEOUT = 10;  // seconds for any one external command

// A file that is missing or can't be opened copies nothing, so the result is "", the same as for
// an empty file.
std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary PPM (P6, maximum 255) into a Screenshot; an unreadable file gives an empty one.
Screenshot readPpm(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Screenshot shot;
    in >> magic >> shot.width >> shot.height >> maximum;
    // Extraction stops before the one whitespace byte that ends the header. Without this get()
    // that byte would count as the first red sample and shift the whole picture.
    in.get();
    if (!in || magic != "P6" || maximum != 255 || shot.width <= 0 || shot.height <= 0) {
        return Screenshot{};
    }
    // The cast comes first so that the product is computed in size_t, not int. A 640 x 480 picture
    // takes 921600 bytes.
    shot.rgb.resize(size_t(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    // A file shorter than its header promises sets the fail bit in read(), so a truncated picture
    // comes back empty instead of half black.
    return in ? shot : Screenshot{};
}

}  // namespace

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
    // pclose waits for the shell and returns its wait status. For a pipeline that is the status of
    // the last command, so a failure further left shows only as missing output.
    return pclose(pipe) == 0 ? output : "";
}

LintorWindow::LintorWindow(const std::string& folder) : folder_(folder) {
    pid_ = fork();
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // Both files are opened before chdir, so a relative folder still resolves against the
        // caller's directory.
        const int out = open((folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) {
            // The child must not return into the test program. _exit also skips the exit handlers
            // and the stdio buffers copied from the parent.
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Standard output to a file would normally be block-buffered; stdbuf makes finished lines
        // appear at once. It replaces itself with the program, so pid_ stays valid for the window
        // search and for signals.
        execlp("stdbuf", "stdbuf", "-oL", LINTOR_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    // --sync blocks until a matching window exists, and timeout bounds that wait. head keeps one
    // id if several windows match.
    const std::string id = commandOutput("timeout " + std::to_string(COMMAND_TIMEOUT) +
                                         " xdotool search --sync --pid " + std::to_string(pid_) +
                                         " --name '^Lintor CPU$' 2>/dev/null | head -n 1");
    // Empty output has no newline: find gives npos, the id stays empty and found() is false.
    windowId_ = id.substr(0, id.find('\n'));
}

void LintorWindow::requestClose() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    // Needs found() to be true, because stoul throws on an empty id.
    event.xclient.window = Window(std::stoul(windowId_));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // Closing the connection also flushes the queued event to the server.
    XCloseDisplay(display);
}

LintorWindow::~LintorWindow() {
    // After exitStatus has collected the program pid_ is -1, and kill(-1, ...) would signal every
    // process this user may signal.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    // 50 polls of 20 ms give the program about a second to end on SIGTERM before SIGKILL.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool LintorWindow::alive() {
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

int LintorWindow::exitStatus(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0) {
        int status = 0;
        // The poll comes before the deadline check, so even a limit of 0 seconds looks once.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by a signal gives -1, just like a timeout.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > end) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

void LintorWindow::xdotool(std::string arguments) {
    // The search restarts at the front after each replacement. It ends because a window id is a
    // number and can't contain "%w". The result goes through a shell, so special characters in the
    // arguments need quoting.
    for (size_t at = arguments.find("%w"); at != std::string::npos; at = arguments.find("%w")) {
        arguments.replace(at, 2, windowId_);
    }
    commandOutput("timeout " + std::to_string(COMMAND_TIMEOUT) + " xdotool " + arguments +
                  " 2>/dev/null");
}

void LintorWindow::key(const char* name) {
    xdotool(std::string("key --window %w ") + name);
}

Screenshot LintorWindow::screenshot() {
    // The screen has no compositor: a window opened on top would show in the picture.
    xdotool("windowraise %w");
    const std::string file = folder_ + "/shot.ppm";
    // Depth 8 gives the maximum of 255 that readPpm insists on.
    commandOutput("timeout " + std::to_string(COMMAND_TIMEOUT) + " import -window " + windowId_ +
                  " -depth 8" + " ppm:" + file + " 2>/dev/null");
    return readPpm(file);
}

std::string LintorWindow::standardOutput() const {
    return readFile(folder_ + "/out.txt");
}

std::string LintorWindow::standardError() const {
    return readFile(folder_ + "/err.txt");
}
