// vevra's command line, read before GLUT opens the display, so that --help, --version and a
// bad command line are answered without one. GLUT's X options (-display, -geometry, -iconic,
// -direct, -indirect, -gldebug, -sync) are GLUT's: they are passed over here and left in argv,
// and glutInit takes them out.
#pragma once

// Exit status of a command line vevra refuses.
constexpr int kUsageError = 2;

// Prints the help or the version and ends the process when one is asked for; returns otherwise.
void answerHelpAndVersion(int argc, char** argv);

// Before glutInit: passes over GLUT's options; anything else, and a GLUT option without its
// value, is refused on standard error with exit status kUsageError.
void readCommandLine(int argc, char** argv);
