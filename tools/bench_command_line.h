// The command line that lintor-bench and vevra-bench share: an N x N sheet (--grid) stepped a
// number of times (--steps), perhaps followed step by step into a file (--trace), the opening
// that answers --help and --version, and the refusal of a bad command line: "TOOL: MESSAGE" and
// the hint to try --help on standard error, exit status kUsageError. Each bench reads its own
// options beside these and gives its own grid range and default; what a bad count's refusal
// says of the range is each bench's own wording, which scripts and tests read.
#pragma once

#include <string>

#include "tools/command_line.h"

// Both benches step 100 times unless told otherwise, and at most 10^8 times.
constexpr int kDefaultBenchSteps = 100;
constexpr int kMostBenchSteps = 100000000;

// The options both benches take; each bench's options add its own.
struct BenchRun {
    explicit BenchRun(int defaultGrid) : grid(defaultGrid) {}

    int steps = kDefaultBenchSteps;
    int grid;
    std::string trace;  // "" for none, else a file name or "-" for standard output
};

class BenchCommandLine {
  public:
    // `rangeWording` stands before the range in the refusal of a bad count, "(expected " +
    // rangeWording + "LOW to HIGH)".
    constexpr BenchCommandLine(const char* tool, int smallestGrid, int largestGrid,
                               const char* rangeWording)
        : m_tool(tool),
          m_smallestGrid(smallestGrid),
          m_largestGrid(largestGrid),
          m_rangeWording(rangeWording) {}

    // Prints the usage and exits with status 0 if --help is among the arguments, else the
    // version and exits with status 0 if --version is (1 when standard output could not take
    // it); returns otherwise.
    void answerHelpAndVersion(int argc, char** argv, void (*printUsage)()) const;

    // Takes argv[k] if it is --steps, --grid or --trace, with its value (k then on the value),
    // and returns true; returns false for any other argument. Refuses a value that is missing
    // or out of range, and an empty trace name.
    bool readRunOption(int argc, char** argv, int& k, BenchRun& run) const;

    [[noreturn]] void refuse(const std::string& message) const;
    // `argv[k + 1]`, k then on it; refuses a missing value.
    const char* valueOf(const char* option, int argc, char** argv, int& k) const;
    // `text` as a whole number from `low` to `high`, else refused.
    int parseCount(const char* option, const char* text, int low, int high) const;
    // `text` as the name of an output file, "-" for standard output; an empty name is refused.
    std::string outputName(const char* option, const char* text) const;
    [[noreturn]] void refuseArgument(const char* argument) const;

  private:
    const char* m_tool;
    int m_smallestGrid;
    int m_largestGrid;
    const char* m_rangeWording;
};
