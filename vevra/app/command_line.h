// vevra's command line, read before GLUT opens the display, so that --help, --version and a
// bad command line are answered without one. GLUT's X options (-display, -geometry, -iconic,
// -direct, -indirect, -gldebug, -sync) are GLUT's: they are passed over here and left in argv,
// and glutInit takes them out.
#pragma once

// Exit status of a command line vevra refuses.
constexpr int kUsageError = 2;

// vevra's own options; without them vevra is the design's program.
struct VevraOptions {
    bool fit = false;    // --fit: the start camera frames the sheet and its swing
    bool run = false;    // --run: a step every frame until P pauses
    int dumpEvery = 1;   // --dump-every K: dumps after every K-th step of a run
    int iterations = 0;  // --iterations N; 0: the simulator's default for the grid
    int grid = 0;        // --grid N: an N x N sheet; 0: the design's 10 x 10
};

// Prints the help or the version and ends the process when one is asked for; returns otherwise.
void answerHelpAndVersion(int argc, char** argv);

// Before glutInit: reads vevra's own options and takes them out of argv, and passes over GLUT's,
// which stay; anything else, a bad or missing value and a GLUT option without its value are
// refused on standard error, naming the option, with exit status kUsageError.
VevraOptions readCommandLine(int& argc, char** argv);
