// Reading the solve options. Numbers are read whole: "12x", "", "1e400" and a value out of its
// range are refused, with the range in the message.
#include "lintor/app/solve_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns command-line arguments into SolveOptions in two stages. readSolveOption matches one option
// name, parses its value through readInt or readTolerance and sets a flag that the option was
// given. finishSolveOptions must run after the last argument, because its rules on combinations
// rest on those flags and so hold for options in either order. Both stages give the reason for a
// refusal in the error string, and the help text prints the same limits that the parser enforces.
void printSolveOptionsHelp(FILE* out) {
    std::fprintf(out,
                 "  --sweeps N      N filtered block-Jacobi sweeps a step, 1 <= N <= %d\n"
                 "                  (default %d, the count the start constants were tuned with)\n"
                 "  --tolerance R   sweep until the relative residual ||r|| / ||b|| of the\n"
                 "                  filtered system is at most R, 0 < R < 1, or until the cap\n"
                 "                  runs out\n"
                 "  --max-sweeps M  the cap of --tolerance, 1 <= M <= %d (default %d)\n",
                 kMostSweeps, SolveSettings::kDefaultSweeps, kMostSweeps, kDefaultMaxSweeps);
}

namespace {

bool readInt(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(text, &end, 10);
    // strtol reports overflow only through errno, which is why it is cleared first. The range is
    // checked on the long, before the narrowing to int, so a value too wide for int is refused and
    // not wrapped.
    if (end == text || *end != '\0' || errno != 0 || read < low || read > high) {
        return false;
    }
    value = int(read);
    return true;
}

// A tolerance is a relative residual: above 0 and below 1 (a residual of 1 is what X = 0
// already has).
bool readTolerance(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text, &end);
    // The range test is negated as a whole because strtod accepts "nan": both comparisons are
    // false for it, so it is refused.
    if (end == text || *end != '\0' || errno != 0 || !(read > 0.0 && read < 1.0)) {
        return false;
    }
    value = read;
    return true;
}

}  // namespace

OptionRead readSolveOption(int argc, char** argv, int& k, SolveOptions& options,
                           std::string& error) {
    const char* option = argv[k];
    const bool sweeps = std::strcmp(option, "--sweeps") == 0;
    const bool tolerance = std::strcmp(option, "--tolerance") == 0;
    const bool maxSweeps = std::strcmp(option, "--max-sweeps") == 0;
    if (!sweeps && !tolerance && !maxSweeps) {
        return OptionRead::NotThisOption;
    }
    if (k + 1 >= argc) {
        error = std::string("missing value for ") + option;
        return OptionRead::Refused;
    }
    // The next argument is taken as the value whatever it looks like: in "--sweeps --tolerance"
    // the second word is read as the count and refused.
    const char* text = argv[++k];
    bool good = false;
    if (sweeps) {
        good = readInt(text, 1, kMostSweeps, options.settings.sweeps);
        options.sweepsGiven = true;
    } else if (tolerance) {
        good = readTolerance(text, options.settings.tolerance);
        options.toleranceGiven = true;
    } else {
        good = readInt(text, 1, kMostSweeps, options.settings.maxSweeps);
        options.maxSweepsGiven = true;
    }
    if (!good) {
        error = std::string("bad value for ") + option + ": '" + text + "' (expected " +
                (tolerance ? std::string("a number above 0 and below 1")
                           : "a whole number from 1 to " + std::to_string(kMostSweeps)) +
                ")";
        return OptionRead::Refused;
    }
    return OptionRead::Taken;
}

bool finishSolveOptions(SolveOptions& options, std::string& error) {
    if (options.sweepsGiven && options.toleranceGiven) {
        error =
            "--sweeps and --tolerance exclude each other (the cap of --tolerance is "
            "--max-sweeps)";
        return false;
    }
    if (options.maxSweepsGiven && !options.toleranceGiven) {
        error = "--max-sweeps needs --tolerance";
        return false;
    }
    // The default cap is filled in here and not while reading, since --max-sweeps may come before
    // or after --tolerance and must not be overwritten.
    if (options.toleranceGiven && !options.maxSweepsGiven) {
        options.settings.maxSweeps = kDefaultMaxSweeps;
    }
    options.settings.measureResidual = options.given();
    return true;
}
