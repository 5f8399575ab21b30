// The help text names the files the program reads and writes and its exit statuses; the solve
// options' lines come from the reader they share with lintor-bench.
#include "lintor/app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lintor/app/app_state.h"
#include "lintor/app/solve_options.h"
#include "lintor/app/tuning_keys.h"
#include "lintor/physics/constants.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#ifndef CLOTH_VERSION
#error "CLOTH_VERSION must be the project's version (target cloth_version)"
#endif

namespace {

constexpr const char* kProgram = "lintor";
constexpr int kMostPauseStep = 100000000;  // lintor-bench's most steps

void printUsage() {
    std::printf(
        "Usage: lintor [OPTION...] [GLUT-OPTION...]\n"
        "\n"
        "Simulates a hanging sheet of cloth on the CPU, one implicit step per frame, and\n"
        "draws it lit and textured in the window \"Lintor CPU\". P or Esc runs and pauses,\n"
        "R resets, C captures every frame; the overlay lists the keys that tune the\n"
        "constants. The left button turns the view, the right button zooms, Ctrl + left\n"
        "pans; the middle button's menu has \"Full Screen\" and \"Exit\".\n"
        "\n"
        "Options:\n");
    printSolveOptionsHelp(stdout);
    std::printf(
        "                  With any of these the overlay shows the info line of --info\n"
        "                  and below it the last step's sweeps and residual, and + and -\n"
        "                  raise and lower the effort from the next step: the sweeps\n"
        "                  along 9, 10, 12, 18, 36, 72, ..., or the tolerance by a\n"
        "                  factor of 2.\n"
        "  --info          show in the overlay the step and the simulated time since the\n"
        "                  last reset and the grade so far: '-' before a step, smooth,\n"
        "                  rough or diverged at step K\n"
        "  --grid N        an N x N sheet hanging from its first two rows, as\n"
        "                  lintor-bench --grid N builds it, %d <= N <= %d (default %d)\n"
        "  --press KEYS    press tuning keys once the sheet is built, before the first\n"
        "                  step, as the keyboard does, e.g. AA or VZ\n"
        "  --pause-at N    pause the run after step N, 1 <= N <= %d (counted as\n"
        "                  lintor-bench counts them), or after the step at which the\n"
        "                  sheet is seen to diverge, and say so: \"Pauset etter steg N\"\n"
        "  --help          print this help and exit\n"
        "  --version       print the version and exit\n"
        "  GLUT's X options, such as -display DISPLAY and -geometry WxH+X+Y, go to GLUT.\n"
        "\n"
        "Files:\n"
        "  reads   teksturer/img062.jpg and logo.tga from the working directory; an\n"
        "          installed lintor takes a missing one from its share/cloth/lintor\n"
        "  writes  frame_N.jpeg into the working directory while capturing\n"
        "  Progress lines and the program's messages go to standard output, what is\n"
        "  wrong with a file to standard error, as single-byte Latin-1 text.\n"
        "\n"
        "Exit status: 0 ended by \"Exit\" or the window's close button, 1 no display,\n"
        "2 a bad command line.\n",
        kSmallestGrid, kLargestGrid, GRID_N, kMostPauseStep);
}

// Compares whole arguments from index 1, past the program name, so an option counts wherever it
// stands, even after an unknown one; "--help=x" does not match "--help".
bool has(int argc, char** argv, const char* option) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], option) == 0) {
            return true;
        }
    }
    return false;
}

// The message can quote the user's own argument, so it is passed as data for %s and a percent sign
// in it is printed unchanged.
[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 message.c_str(), kProgram);
    std::exit(kUsageError);
}

// From here to "End of the copy" the text is the same in vevra/app/command_line.cpp: the
// two programs share no code, and tests/copies/copies_test.sh fails when the copies differ.

// GLUT's X options, which glutInit takes out of the command line, and whether a value follows.
struct GlutOption {
    const char* name;
    bool takesValue;
};
constexpr GlutOption kGlutOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false},
};

// True when argv[k] is one of GLUT's options; k then moves past its value. A missing value is
// refused here: GLUT would end the process with status 1.
bool passGlutOption(int argc, char** argv, int& k) {
    for (const GlutOption& option : kGlutOptions) {
        if (std::strcmp(argv[k], option.name) != 0) {
            continue;
        }
        if (option.takesValue && ++k >= argc) {
            refuse(std::string("missing value for ") + option.name);
        }
        return true;
    }
    return false;
}

// What the X protocol carries: a window's side in 16 bits, its place in 16 bits with a sign. A
// larger number would come out as another.
constexpr unsigned kMostWindowSide = 65535;  // pixels
constexpr int kLeastOffset = -32768;         // pixels
constexpr int kMostOffset = 32767;           // pixels

// freeglut takes -geometry as it comes: a side left out or 0 makes the X server refuse the
// window (BadValue, and the process ends with status 1), so both sides must be given.
void checkGeometry(const char* geometry) {
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    const int given = XParseGeometry(geometry, &x, &y, &width, &height);
    const bool sized = (given & WidthValue) && (given & HeightValue) && width >= 1 && height >= 1 &&
                       width <= kMostWindowSide && height <= kMostWindowSide;
    const bool placed =
        x >= kLeastOffset && x <= kMostOffset && y >= kLeastOffset && y <= kMostOffset;
    if (!sized || !placed) {
        refuse(std::string("bad value for -geometry: '") + geometry +
               "' (expected WxH[{+-}X{+-}Y], sides from 1 to " + std::to_string(kMostWindowSide) +
               " pixels, offsets from " + std::to_string(kLeastOffset) + " to " +
               std::to_string(kMostOffset) + ")");
    }
}
// End of the copy.

// The value of argv[k], a whole number from low to high; k moves past it.
int readCount(int argc, char** argv, int& k, int low, int high) {
    const char* option = argv[k];
    if (++k >= argc) {
        refuse(std::string("missing value for ") + option);
    }
    const char* text = argv[k];
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
        refuse(std::string("bad value for ") + option + ": '" + text +
               "' (expected a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ")");
    }
    return static_cast<int>(value);
}

// --press KEYS: every key must be a tuning key; they are pressed once the cloth is built.
void readPresses(int argc, char** argv, int& k) {
    if (++k >= argc) {
        refuse("missing value for --press");
    }
    for (const char* key = argv[k]; *key != '\0'; ++key) {
        if (!isTuningKey(static_cast<unsigned char>(*key))) {
            refuse(std::string("'") + *key + "' in --press is not a tuning key");
        }
    }
    startKeys = argv[k];
}

}  // namespace

// Help is looked for first and wins when both are given; with neither, the function returns and
// start-up continues. Other arguments are not checked here.
void answerHelpAndVersion(int argc, char** argv) {
    if (has(argc, argv, "--help")) {
        printUsage();
        std::exit(EXIT_SUCCESS);
    }
    if (has(argc, argv, "--version")) {
        std::printf("%s %s\n", kProgram, CLOTH_VERSION);
        std::exit(EXIT_SUCCESS);
    }
}

void readCommandLine(int argc, char** argv) {
    std::string error;
    for (int k = 1; k < argc; ++k) {
        const int first = k;
        if (passGlutOption(argc, argv, k)) {
            if (std::strcmp(argv[first], "-geometry") == 0) {
                checkGeometry(argv[k]);
            }
            continue;
        }
        if (std::strcmp(argv[k], "--press") == 0) {
            readPresses(argc, argv, k);
            continue;
        }
        if (std::strcmp(argv[k], "--grid") == 0) {
            sheetGrid = readCount(argc, argv, k, kSmallestGrid, kLargestGrid);
            continue;
        }
        if (std::strcmp(argv[k], "--pause-at") == 0) {
            pauseAtStep = readCount(argc, argv, k, 1, kMostPauseStep);
            continue;
        }
        if (std::strcmp(argv[k], "--info") == 0) {
            infoLineAsked = true;
            continue;
        }
        switch (readSolveOption(argc, argv, k, solveOptions, error)) {
            case OptionRead::Taken:
                break;
            case OptionRead::Refused:
                refuse(error);
            case OptionRead::NotThisOption:
                refuse(std::string(argv[k][0] == '-' ? "unknown option" : "unexpected argument") +
                       " '" + argv[k] + "'");
        }
    }
    if (!finishSolveOptions(solveOptions, error)) {
        refuse(error);
    }
}
