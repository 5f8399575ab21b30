// lintor's command line, read before GLUT opens the display, so that --help, --version and a
// bad command line are answered without one. GLUT's X options (-display, -geometry, ...) are
// GLUT's: they are passed over here and left in argv, and glutInit takes them out; every other
// argument is lintor's own.
#pragma once

// Exit status of a command line lintor refuses.
constexpr int kUsageError = 2;

// Prints the help or the version and exits, when either is asked for.
void answerHelpAndVersion(int argc, char** argv);
// Before glutInit: reads lintor's options (the solve options, into solveOptions) and passes
// over GLUT's; anything else, a GLUT option without its value and a -geometry that X would
// refuse, is refused on standard error with exit status kUsageError.
void readCommandLine(int argc, char** argv);
