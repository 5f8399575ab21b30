// ProgramRun: one of the built programs started as a user would start it, in a folder of its
// own, and driven from outside: its window found and sent keys with xdotool, closed as a window
// manager closes it, its output read from files and its exit status collected. Every wait is
// bounded, so a hung program fails its test instead of hanging the suite.
#pragma once

#include <sys/types.h>

#include <string>

// A fresh folder under /tmp, removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

struct RunOptions {
    // Which standard streams the program starts without. Those left open are /dev/null for
    // input and out.txt and err.txt in the folder for output and errors.
    enum Streams { INPUT_CLOSED, OUTPUT_CLOSED, ALL_CLOSED };
    Streams streams = INPUT_CLOSED;
    // When set, the program sees this folder in place of `hiddenFolder`: it runs in a mount
    // namespace of its own with the one bound over the other, so a shipped data folder can be
    // replaced for this process alone. Needs root.
    std::string overlayFolder;
    std::string hiddenFolder;
};

class ProgramRun {
  public:
    // Starts `program` in `folder`, by default with standard input closed and standard output
    // and standard error going to out.txt and err.txt in that folder.
    ProgramRun(const std::string& program, const std::string& folder, const RunOptions& options);
    // Kills the program if it still runs.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits up to `seconds` for a window of this program with exactly this title.
    bool findWindow(const std::string& title, double seconds);
    // Sends a key (an X key name such as "p" or "Escape") `times` times, `delayMs` apart.
    void key(const std::string& name, int times = 1, int delayMs = 12);
    // Sends the window the close request a window manager sends for its close button.
    void requestClose();

    bool alive();
    // The exit status once the program has ended within `seconds`; -1 if it still runs then,
    // -2 if a signal ended it.
    int exitStatus(double seconds);
    // Resident memory of the running program in kB, or -1.
    long residentKb() const;
    // What the program's descriptor refers to ("/dev/null", "socket:[...]"), "" when closed.
    std::string descriptorTarget(int fd) const;

    std::string standardOutput() const { return readFile(folder_ + "/out.txt"); }
    std::string standardError() const { return readFile(folder_ + "/err.txt"); }

  private:
    std::string folder_;
    pid_t pid_ = -1;
    int status_ = -1;  // the exit status once collected
    std::string window_;
};

// True when the text holds a report of a sanitizer (memory error, leak, undefined behaviour).
bool hasSanitizerReport(const std::string& text);
