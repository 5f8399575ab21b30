// The OpenGL context of the in-process GL tests: the hidden GLUT window of the tools
// (tools/hidden_glut_window.h). The test binary runs on an X server of its own (ctest starts it
// under own_display), so the window is seen by no other test.
#pragma once

#include "tools/hidden_glut_window.h"

// Opens the window on first use (once per process) and makes its context current; a fatal
// test failure when there is no display or no context.
void openHiddenGlWindow();
