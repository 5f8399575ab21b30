// Reading the solve options. Numbers are read whole: "12x", "", "1e400" and a value out of its
// range are refused, with the range in the message and, for a share, what is wrong with it
// (too small to hold, rounded to 1, not above 0, ...).
#include "lintor/app/solve_options.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lintor/physics/strain_limit.h"

void printSolveOptionsHelp(FILE* out) {
    std::fprintf(out,
                 "  --sweeps N      N filtered block-Jacobi sweeps a step, 1 <= N <= %d\n"
                 "                  (default %d, the count the start constants were tuned with)\n"
                 "  --tolerance R   sweep until the relative residual ||r|| / ||b|| of the\n"
                 "                  filtered system is at most R, 0 < R < 1, or until the cap\n"
                 "                  runs out\n"
                 "  --max-sweeps M  the cap of --tolerance, 1 <= M <= %d (default %d)\n"
                 "  --strain-limit [B]\n"
                 "                  after each step, pull every stretch and shear spring\n"
                 "                  longer than 1 + B or shorter than 1 - B times its rest\n"
                 "                  length back towards that band, 0 < B < 1 (default %g)\n",
                 kMostSweeps, SolveSettings::kDefaultSweeps, kMostSweeps, kDefaultMaxSweeps,
                 kDefaultStrainBand);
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

// A share strictly between 0 and 1: a tolerance, which is a relative residual (a residual of
// 1 is what X = 0 already has), or a strain band (a band of 1 lets a spring shrink to nothing).
// Returns why the text is none, empty when `value` took it.
std::string readShare(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(text, &end);
    const bool outOfRange = errno == ERANGE;
    if (end == text || *end != '\0' || std::isnan(read)) {
        return "not a number";
    }
    if (std::signbit(read) || (read == 0.0 && !outOfRange)) {
        return "not above 0";
    }
    if (outOfRange && read <= DBL_MIN) {
        // strtod flags a result it can give only below full precision (a subnormal), or as 0.
        char smallest[32];
        std::snprintf(smallest, sizeof smallest, "%.2g", DBL_MIN);
        return std::string("too small: below ") + smallest +
               ", the smallest double of full precision";
    }
    if (outOfRange) {
        return "too large for a double";
    }
    if (read >= 1.0) {
        // A long double keeps the digits that a double rounds away.
        return std::strtold(text, nullptr) < 1.0L ? "rounds to 1 as a double" : "not below 1";
    }
    value = read;
    return {};
}

// "bad value for OPTION: 'TEXT' (REASON; expected a number above 0 and below 1)".
std::string shareRefusal(const char* option, const char* text, const std::string& reason) {
    return std::string("bad value for ") + option + ": '" + text + "' (" + reason +
           "; expected a number above 0 and below 1)";
}

// --strain-limit, with the band that follows it when the next argument is a number.
OptionRead readStrainLimit(int argc, char** argv, int& k, SolveOptions& options,
                           std::string& error) {
    options.strainLimitGiven = true;
    options.settings.strainBand = kDefaultStrainBand;
    const char* next = k + 1 < argc ? argv[k + 1] : "";
    if (!(std::isdigit(static_cast<unsigned char>(next[0])) || next[0] == '.')) {
        return OptionRead::Taken;
    }
    ++k;
    const std::string reason = readShare(next, options.settings.strainBand);
    if (!reason.empty()) {
        error = shareRefusal("--strain-limit", next, reason);
        return OptionRead::Refused;
    }
    return OptionRead::Taken;
}

}  // namespace

OptionRead readSolveOption(int argc, char** argv, int& k, SolveOptions& options,
                           std::string& error) {
    const char* option = argv[k];
    if (std::strcmp(option, "--strain-limit") == 0) {
        return readStrainLimit(argc, argv, k, options, error);
    }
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
    const char* text = argv[++k];
    if (tolerance) {
        options.toleranceGiven = true;
        const std::string reason = readShare(text, options.settings.tolerance);
        if (!reason.empty()) {
            error = shareRefusal(option, text, reason);
            return OptionRead::Refused;
        }
        return OptionRead::Taken;
    }
    bool good = false;
    if (sweeps) {
        good = readInt(text, 1, kMostSweeps, options.settings.sweeps);
        options.sweepsGiven = true;
    } else {
        good = readInt(text, 1, kMostSweeps, options.settings.maxSweeps);
        options.maxSweepsGiven = true;
    }
    if (!good) {
        error = std::string("bad value for ") + option + ": '" + text +
                "' (expected a whole number from 1 to " + std::to_string(kMostSweeps) + ")";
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
