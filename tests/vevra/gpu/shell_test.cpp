// The vevra program as a user starts it: from a folder without program files,
// under the X server the tests run on. It must build every program from the
// shipped folder, run its frame loop, and end with status 0 on Escape and on
// the window's close button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Xlib defines None, which gtest also uses as a name: gtest goes first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long start-up, a frame-rate line and the exit may take, in seconds.
constexpr int kPatienceSeconds = 20;

const char kTitle[] = "Simple Floating Point Texture";

// The program table of the simulator has 21 program pairs.
constexpr int kPrograms = 21;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            out.append(chunk, n);
        }
        pclose(pipe);
    }
    return out;
}

int countLines(const std::string& text, const std::string& start) {
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (text.compare(at, start.size(), start) == 0) {
            ++count;
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

// vevra started in the scratch folder, its output collected in "out.txt".
class Vevra {
  public:
    explicit Vevra(const ScratchDir& dir) : m_dir(dir) {
        m_pid = fork();
        if (m_pid == 0) {
            int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            dup2(in, STDIN_FILENO);
            execl(VEVRA_PROGRAM, VEVRA_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Vevra() {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string output() const { return m_dir.read("out.txt"); }

    // Waits until the output holds count lines starting with text, or the
    // program has ended, or patience runs out.
    bool waitForLines(const std::string& text, int count = 1) {
        auto deadline = Clock::now() + std::chrono::seconds(kPatienceSeconds);
        while (Clock::now() < deadline && !exited()) {
            if (countLines(output(), text) >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return countLines(output(), text) >= count;
    }

    // The window of this process with the program's title, or 0.
    unsigned long window() const {
        std::string ids = run("xdotool search --pid " + std::to_string(m_pid) + " --name '^" +
                              kTitle + "$' 2>/dev/null");
        return std::strtoul(ids.c_str(), nullptr, 10);
    }

    // The exit status, or -1 if the program did not end normally in time.
    int waitForExit() {
        auto deadline = Clock::now() + std::chrono::seconds(kPatienceSeconds);
        while (Clock::now() < deadline && !exited()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

  private:
    bool exited() {
        if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_exited = true;
        }
        return m_exited;
    }

    const ScratchDir& m_dir;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_exited = false;
};

// Starts vevra and waits until its frame loop has printed a rate line.
void startAndRunFrames(Vevra& vevra, unsigned long* window) {
    ASSERT_TRUE(vevra.waitForLines("Current Frames Per Second: ")) << vevra.output();
    *window = vevra.window();
    ASSERT_NE(*window, 0ul) << "no window titled " << kTitle;
}

// What the window manager sends when the user clicks the close button.
void sendCloseRequest(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

void pressKey(unsigned long window, const char* key) {
    run("xdotool key --window " + std::to_string(window) + " " + key + " 2>/dev/null");
}

// One press of P runs one step at the next frame, which ends with the dump;
// the request is then cleared, so later frames run no further step.
TEST(VevraShell, BuildsEveryProgramFromTheShippedFolderStepsOncePerPressAndQuitsOnEscape) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() + "/ut-filer");
    Vevra vevra(dir);
    unsigned long window = 0;
    startAndRunFrames(vevra, &window);

    pressKey(window, "p");
    ASSERT_TRUE(vevra.waitForLines("Skriver teksturer")) << vevra.output();
    // Frames go on for more than a second after the step.
    const char rate[] = "Current Frames Per Second: ";
    EXPECT_TRUE(vevra.waitForLines(rate, countLines(vevra.output(), rate) + 2)) << vevra.output();
    pressKey(window, "Escape");

    EXPECT_EQ(vevra.waitForExit(), 0) << vevra.output();
    std::string out = vevra.output();
    EXPECT_EQ(countLines(out, "Skriver teksturer"), 1) << "one step per press of P\n" << out;
    EXPECT_EQ(countLines(dir.read("ut-filer/F.txt"), "0("), 10) << "a dump of the 10 x 10 forces";
    EXPECT_EQ(countLines(out, "Skal lage CGStruct("), kPrograms) << out;
    EXPECT_EQ(out.find("Klarte ikke"), std::string::npos) << out;
    EXPECT_EQ(out.find("GL-error"), std::string::npos) << out;
}

TEST(VevraShell, CloseButtonEndsWithStatusZero) {
    ScratchDir dir;
    Vevra vevra(dir);
    unsigned long window = 0;
    startAndRunFrames(vevra, &window);

    sendCloseRequest(window);

    EXPECT_EQ(vevra.waitForExit(), 0) << vevra.output();
}

}  // namespace
