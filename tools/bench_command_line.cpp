/*
 * Handles the options bench tools share, ending the process for help, version or bad input.
 * readRunOption matches one option, valueOf takes the argument after it, and parseCount or
 * outputName checks that text before it is stored. Failed checks there end in refuse, which exits.
 */
#include "tools/bench_command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/standard_output.h"

void BenchCommandLine::answerHelpAndVersion(int argc, char** argv, void (*printUsage)()) const {
    if (hasArgument(argc, argv, "--help")) {
        printUsage();
        finishStandardOutput(m_tool);
        std::exit(EXIT_SUCCESS);
    }
    if (hasArgument(argc, argv, "--version")) {
        printVersion(m_tool);
        finishStandardOutput(m_tool);
        std::exit(EXIT_SUCCESS);
    }
}

// Returns false with k and run untouched for an option it does not know. On a match k stays on the
// value: "--steps 5" at k = 1 leaves k = 2.
bool BenchCommandLine::readRunOption(int argc, char** argv, int& k, BenchRun& run) const {
    const char* arg = argv[k];
    if (std::strcmp(arg, "--steps") == 0) {
        run.steps = parseCount(arg, valueOf(arg, argc, argv, k), 0, kMostBenchSteps);
    } else if (std::strcmp(arg, "--grid") == 0) {
        run.grid = parseCount(arg, valueOf(arg, argc, argv, k), m_smallestGrid, m_largestGrid);
    } else if (std::strcmp(arg, "--trace") == 0) {
        run.trace = outputName(arg, valueOf(arg, argc, argv, k));
    } else {
        return false;
    }
    return true;
}

void BenchCommandLine::refuse(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", m_tool, message.c_str(),
                 m_tool);
    // Callers rely on this not returning; valueOf would otherwise step k to argc.
    std::exit(kUsageError);
}

const char* BenchCommandLine::valueOf(const char* option, int argc, char** argv, int& k) const {
    if (k + 1 >= argc) {
        refuse(std::string("missing value for ") + option);
    }
    return argv[++k];
}

int BenchCommandLine::parseCount(const char* option, const char* text, int low, int high) const {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale error would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Empty text leaves end at text, and "12x" stops at the x. The int bounds make the cast below
    // lossless.
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
        refuse(std::string("bad value for ") + option + ": '" + text + "' (expected " +
               m_rangeWording + std::to_string(low) + " to " + std::to_string(high) + ")");
    }
    return static_cast<int>(value);
}

std::string BenchCommandLine::outputName(const char* option, const char* text) const {
    if (*text == '\0') {
        refuse(std::string(option) + " needs a file name, or - for standard output");
    }
    return text;
}

void BenchCommandLine::refuseArgument(const char* argument) const {
    ::refuseArgument(m_tool, argument);
}
