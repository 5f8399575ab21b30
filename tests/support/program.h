// Program: one of the built programs started as a user starts it, in a folder of its own, and
// driven from outside: its window found by title, keys, mouse and the close request sent to it,
// screenshots taken, its standard output and standard error read from files and its exit
// status collected.
//
// Every test binary that uses it runs on an X server of its own (ctest starts each under
// own_display), so the title is unique on the display and nothing another test does can reach
// the window. Finding a window by process id does not work: freeglut sets no _NET_WM_PID.
//
// Every wait is on a condition with a time limit and every xdotool or import call runs under
// `timeout`, so a hung program fails its test instead of hanging the suite. The started program
// is killed with the test process (PR_SET_PDEATHSIG) even when the test is killed itself.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "wait.h"

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first

    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

struct ProgramOptions {
    // The command-line arguments after the program's name.
    std::vector<std::string> arguments;
    // Which standard streams the program starts without. Those left open are /dev/null for
    // input and out.txt and err.txt in the folder for output and errors.
    enum Streams { kInputClosed, kOutputClosed, kAllClosed };
    Streams streams = kInputClosed;
    // When set, the program sees this folder in place of `hiddenFolder`: it runs in a user and
    // a mount namespace of its own with the one bound over the other, so a shipped data folder
    // can be replaced for this process alone. Needs no root where canMakeOverlay() holds.
    std::string overlayFolder;
    std::string hiddenFolder;
};

class Program {
  public:
    // Exit status of the started process when the overlay could not be made, and when the
    // program could not be started at all.
    static constexpr int kNoOverlay = 126;
    static constexpr int kNoExec = 127;
    // exitStatus() while the program still runs, and after a signal ended it.
    static constexpr int kRunning = -1;
    static constexpr int kSignalled = -2;

    Program(const std::string& program, const std::string& folder,
            const ProgramOptions& options = {});
    // Kills the program if it still runs and waits until its window has left the display, so
    // that the next program a test starts there is the only one with that title. Fails the test
    // if a key is then held down on the display: the next program there would see it held.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits for a mapped window with exactly this title; it is the window the other calls act on.
    testing::AssertionResult waitForWindow(const std::string& title,
                                           double seconds = kStartSeconds);
    // Waits until at least `count` lines of standard output start with `start`.
    testing::AssertionResult waitForLines(const std::string& start, int count, double seconds);
    // Waits until the file exists.
    testing::AssertionResult waitForFile(const std::string& path, double seconds);
    // Waits until the display shows `count` mapped top-level windows (a popup menu is one).
    testing::AssertionResult waitForMappedWindows(int count, double seconds);
    // Waits until the program has ended and its status is `expected`.
    testing::AssertionResult waitForExit(int expected, double seconds = kEndSeconds);

    // The exit status once the program has ended within `seconds`, kRunning if it still runs
    // then, kSignalled if a signal ended it.
    int exitStatus(double seconds);
    bool alive() { return exitStatus(0.0) == kRunning; }

    // Sends a key (an X key name such as "p" or "Escape") `times` times, `delayMs` apart. Each
    // time, its press and its release go to the window together, as events sent to it: the
    // server's own state of the keyboard never changes, so no key can stay held down on the
    // display when the press closes the window before the release arrives.
    void key(const std::string& name, int times = 1, int delayMs = 12);
    // Runs xdotool with these arguments; "%w" in them stands for the window.
    void xdotool(std::string arguments);
    // Sends the window the close request a window manager sends for its close button (the
    // virtual X server runs no window manager).
    void requestClose();
    // The window's picture; empty when it cannot be taken.
    Screenshot screenshot();

    // What the program's descriptor refers to ("/dev/null", "socket:[...]"), "" when closed.
    std::string descriptorTarget(int fd) const;
    std::string standardOutput() const;
    std::string standardError() const;
    // The state, standard output and standard error, for a failing assertion to print.
    std::string report();

  private:
    // `failure` completed with the report.
    testing::AssertionResult failed(testing::AssertionResult failure);

    std::string folder_;
    pid_t pid_ = -1;            // -1 once the program has been waited for
    int status_ = kSignalled;   // the exit status once collected
    int signal_ = 0;            // the signal that ended it, when one did
    unsigned long window_ = 0;  // the window found by waitForWindow
};

// True when this machine lets the test's user make the namespaces an overlay is made in (a
// kernel may forbid user namespaces: user.max_user_namespaces 0, or Debian's
// kernel.unprivileged_userns_clone 0 for a user who is not root).
bool canMakeOverlay();
// The reason a test that needs an overlay gives when it is skipped.
constexpr const char* kNoOverlayReason =
    "this user may not make a user and a mount namespace here (user.max_user_namespaces, "
    "kernel.unprivileged_userns_clone), which replacing a shipped folder for one program needs";
// The keycodes that the test's display holds down, as the server's keyboard state has them.
std::vector<int> keysHeldDown();

// The lines of the text that start with `start`.
int countLinesStartingWith(const std::string& text, const std::string& start);

// True when the text holds a report of a sanitizer (memory error, leak, undefined behaviour).
bool hasSanitizerReport(const std::string& text);
