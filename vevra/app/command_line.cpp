#include "vevra/app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vevra/gpu/cg_struct.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#ifndef CLOTH_VERSION
#error "CLOTH_VERSION must be the project's version (target cloth_version)"
#endif

namespace {

// The program files' folder is filled in where it stands for this run.
constexpr const char* kUsage =
    "Usage: vevra [GLUT-OPTION...]\n"
    "\n"
    "Simulates a 10 x 10 sheet of cloth on the GPU, every stage of a step a fragment-\n"
    "program pass into framebuffer objects, in the window \"Simple Floating Point\n"
    "Texture\". P runs one step; the left button turns the view, the right button\n"
    "moves it nearer or farther (about 2500 pixels of drag to the right bring the\n"
    "whole sheet into view); Escape or the window's close button quits.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  GLUT's X options, such as -display DISPLAY and -geometry WxH+X+Y, go to GLUT.\n"
    "\n"
    "Files:\n"
    "  reads   the program files (*.cg) from the working directory, or else from\n"
    "          %s\n"
    "  writes  after every step fifteen text dumps into ut-filer/ of the working\n"
    "          directory, which must exist\n"
    "  Progress lines go to standard output and program-file errors to standard\n"
    "  error, as single-byte Latin-1 text.\n"
    "\n"
    "Exit status: 0 quit by the user, 1 no display or a program file that does\n"
    "not compile (reported), 2 a bad command line.\n";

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

}  // namespace

void answerHelpAndVersion(int argc, char** argv) {
    if (has(argc, argv, "--help")) {
        std::printf(kUsage, shippedProgramFolder().c_str());
        std::exit(EXIT_SUCCESS);
    }
    if (has(argc, argv, "--version")) {
        std::printf("vevra %s\n", CLOTH_VERSION);
        std::exit(EXIT_SUCCESS);
    }
}

void readCommandLine(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (passGlutOption(argc, argv, k)) {
            if (std::strcmp(argv[k - 1], "-geometry") == 0) {
                checkGeometry(argv[k]);
            }
            continue;
        }
        refuse(std::string(argv[k][0] == '-' ? "unknown option" : "unexpected argument") + " '" +
               argv[k] + "'");
    }
}
