// vevra's command line. GLUT takes its own X options (-display, -geometry, -iconic, -direct,
// -indirect, -gldebug, -sync) out of it; vevra itself answers --help and --version, which need
// no display and are therefore read before GLUT opens one, and refuses anything else.
#pragma once

// Exit status of a command line vevra refuses.
constexpr int kUsageError = 2;

// vevra's own options; without them vevra is the design's program.
struct VevraOptions {
    bool fit = false;    // --fit: the start camera frames the whole sheet
    bool run = false;    // --run: a step every frame until P pauses
    int dumpEvery = 1;   // --dump-every K: dumps after every K-th step of a run
    int iterations = 0;  // --iterations N; 0: the simulator's default for the grid
    int grid = 0;        // --grid N: an N x N sheet; 0: the design's 10 x 10
};

// Takes vevra's own options out of argv, leaving GLUT's and anything else to the later
// calls; refuses a bad or missing value, naming the option, with kUsageError.
VevraOptions takeOptions(int& argc, char** argv);

// Prints the help or the version and ends the process when one is asked for; returns otherwise.
void answerHelpAndVersion(int argc, char** argv);

// After glutInit: whatever GLUT left is no option of vevra's. Reports the first on standard
// error and ends the process with kUsageError.
void refuseLeftoverArguments(int argc, char** argv);
