#include "vevra/app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vevra/gpu/cg_struct.h"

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
            continue;
        }
        refuse(std::string(argv[k][0] == '-' ? "unknown option" : "unexpected argument") + " '" +
               argv[k] + "'");
    }
}
