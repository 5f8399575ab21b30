// lintor's command line. GLUT's X options (-display, -geometry, ...) are GLUT's: glutInit takes
// them out of argv, and what it leaves is lintor's own, the solve options. --help and --version
// are answered before GLUT opens the display, so they work without one.
#pragma once

// Exit status of a command line lintor refuses.
constexpr int kUsageError = 2;

// Prints the help or the version and exits, when either is asked for.
void answerHelpAndVersion(int argc, char** argv);
// After glutInit: reads the solve options into solveOptions; anything else is refused on
// standard error, exit status kUsageError.
void readCommandLine(int argc, char** argv);
