// The OpenGL context of vevra's tools and of the in-process GL tests: a GLUT window hidden as
// soon as it exists, its context current and GLEW initialised. It is a GLUT window, not a bare
// GLX context, because the programs' own frame callbacks (display, idle) swap buffers and ask
// GLUT for the time, which needs GLUT's current window. Whatever runs on it renders into
// framebuffer objects or reads state back, never the window's own pixels.
#pragma once

#include <string>

// The window's side, in pixels.
constexpr int kHiddenWindowSide = 64;

// Opens the window on the first call of the process and returns what that call returned: ""
// when the context is there, otherwise why it is not. `program` is the name GLUT's own
// messages give (it ends the process with one when there is no X server), `title` the
// window's.
const std::string& openHiddenGlutWindow(const char* program, const char* title);
