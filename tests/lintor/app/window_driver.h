// Drives the real program in a window of the running X server: starts lintor in a folder,
// finds its window, sends keys with xdotool and takes screenshots as RGB pixel arrays.
// Every external command runs under a timeout, so a stuck window fails a test instead of
// hanging it.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // top row first

    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

class LintorWindow {
  public:
    // Starts the program in `folder` with stdin closed, stdout line-buffered into out.txt and
    // stderr into err.txt of that folder, and waits for its window.
    explicit LintorWindow(const std::string& folder);
    // Ends the program if it still runs.
    ~LintorWindow();
    LintorWindow(const LintorWindow&) = delete;
    LintorWindow& operator=(const LintorWindow&) = delete;

    bool found() const { return !windowId_.empty(); }
    bool alive();
    // The exit status once the program has ended within `seconds`, otherwise -1.
    int exitStatus(double seconds);
    void key(const char* name);
    // Runs xdotool with these arguments; "%w" in them stands for the window.
    void xdotool(std::string arguments);
    // Asks the window to close, as a window manager does when its close button is pressed.
    void requestClose();
    Screenshot screenshot();
    std::string standardOutput() const;
    std::string standardError() const;

  private:
    std::string folder_;
    pid_t pid_ = -1;  // -1 once the program has been waited for
    std::string windowId_;
};

// Output of a shell command, or "" when it fails.
std::string commandOutput(const std::string& command);
