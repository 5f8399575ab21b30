// vevra's command line. GLUT takes its own X options (-display, -geometry, -iconic, -direct,
// -indirect, -gldebug, -sync) out of it; vevra itself answers --help and --version, which need
// no display and are therefore read before GLUT opens one, and refuses anything else.
#pragma once

// Exit status of a command line vevra refuses.
constexpr int kUsageError = 2;

// Prints the help or the version and ends the process when one is asked for; returns otherwise.
void answerHelpAndVersion(int argc, char** argv);

// After glutInit: whatever GLUT left is no option of vevra's. Reports the first on standard
// error and ends the process with kUsageError.
void refuseLeftoverArguments(int argc, char** argv);
