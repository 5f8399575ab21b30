#include "vevra/app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vevra/app/simulator.h"
#include "vevra/gpu/cg_struct.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#ifndef CLOTH_VERSION
#error "CLOTH_VERSION must be the project's version (target cloth_version)"
#endif

namespace {

// The largest --dump-every, in steps.
constexpr int kMostSteps = 100000000;

// The program files' folder is filled in where it stands for this run.
constexpr const char* kUsage =
    "Usage: vevra [OPTION...] [GLUT-OPTION...]\n"
    "\n"
    "Simulates a 10 x 10 sheet of cloth on the GPU, every stage of a step a fragment-\n"
    "program pass into framebuffer objects, in the window \"Simple Floating Point\n"
    "Texture\". P runs one step; the left button turns the view, the right button\n"
    "moves it nearer or farther (about 2500 pixels of drag to the right bring the\n"
    "whole sheet into view, or start with --fit); Escape or the window's close\n"
    "button quits.\n"
    "\n"
    "Options:\n"
    "  --fit           start with the camera framing the whole sheet and its swing,\n"
    "                  looking at the middle of its fixed row, about which the left\n"
    "                  button then turns it\n"
    "  --run           run one step every frame; P pauses and resumes the run\n"
    "  --dump-every K  with --run, write the dumps after every K-th step and after\n"
    "                  the last step of a run (P pausing it, or the end), 1 <= K <=\n"
    "                  %d (default: every step)\n"
    "  --iterations N  conjugate-gradient iterations a step, 1 <= N <= %d\n"
    "                  (default 3 (W + H) / 2: 30 on the 10 x 10 sheet)\n"
    "  --grid N        an N x N sheet, %d <= N <= %d (default 10)\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "  GLUT's X options, such as -display DISPLAY and -geometry WxH+X+Y, go to GLUT.\n"
    "  With --iterations or --grid, a line on standard output says the sheet and\n"
    "  the iterations the run uses (\"Gitter N x N, M CG-iterasjoner per steg\").\n"
    "\n"
    "Files:\n"
    "  reads   the program files (*.cg) from the working directory, or else from\n"
    "          %s\n"
    "  writes  after every step fifteen text dumps into ut-filer/ of the working\n"
    "          directory, which must exist: without it (or where it cannot be\n"
    "          written) one line at start says so and no dump is written\n"
    "  Progress lines go to standard output and program-file errors to standard\n"
    "  error, as single-byte Latin-1 text.\n"
    "\n"
    "Exit status: 0 quit by the user, 1 no display or a program file that does\n"
    "not compile (reported), 2 a bad command line.\n";

// Looks at every argument, also one meant as the value of a GLUT option: `-display --help` prints
// the help.
bool has(int argc, char** argv, const char* option) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], option) == 0) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "vevra: %s\nTry 'vevra --help' for more information.\n", message.c_str());
    std::exit(kUsageError);
}

int parseCount(const char* option, const char* text, int low, int high) {
    if (text == nullptr) {
        refuse(std::string("missing value for ") + option);
    }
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

// From here to "End of the copy" the text is the same in lintor/app/command_line.cpp: the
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

}  // namespace

void answerHelpAndVersion(int argc, char** argv) {
    if (has(argc, argv, "--help")) {
        std::printf(kUsage, kMostSteps, Simulator::kMostIterations, Simulator::kSmallestGrid,
                    Simulator::kLargestGrid, shippedProgramFolder().c_str());
        std::exit(EXIT_SUCCESS);
    }
    if (has(argc, argv, "--version")) {
        std::printf("vevra %s\n", CLOTH_VERSION);
        std::exit(EXIT_SUCCESS);
    }
}

VevraOptions readCommandLine(int& argc, char** argv) {
    VevraOptions options;
    bool dumpEveryGiven = false;
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        const int first = k;
        if (passGlutOption(argc, argv, k)) {
            if (std::strcmp(argv[first], "-geometry") == 0) {
                checkGeometry(argv[k]);
            }
            // GLUT's option, with its value, stays for glutInit.
            for (int g = first; g <= k; ++g) {
                argv[kept++] = argv[g];
            }
            continue;
        }
        const char* arg = argv[k];
        const char* value = k + 1 < argc ? argv[k + 1] : nullptr;
        if (std::strcmp(arg, "--fit") == 0) {
            options.fit = true;
        } else if (std::strcmp(arg, "--run") == 0) {
            options.run = true;
        } else if (std::strcmp(arg, "--dump-every") == 0) {
            options.dumpEvery = parseCount(arg, value, 1, kMostSteps);
            dumpEveryGiven = true;
            ++k;
        } else if (std::strcmp(arg, "--iterations") == 0) {
            options.iterations = parseCount(arg, value, 1, Simulator::kMostIterations);
            ++k;
        } else if (std::strcmp(arg, "--grid") == 0) {
            options.grid =
                parseCount(arg, value, Simulator::kSmallestGrid, Simulator::kLargestGrid);
            ++k;
        } else {
            refuse(std::string(arg[0] == '-' ? "unknown option" : "unexpected argument") + " '" +
                   arg + "'");
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    // Without a run every step is the last of its run and is dumped.
    if (dumpEveryGiven && !options.run) {
        refuse("--dump-every needs --run: without it every step is dumped");
    }
    return options;
}
