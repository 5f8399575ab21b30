// The OpenGL context of the in-process GL tests: a GLUT window that is hidden as soon as it
// exists, with its context current and GLEW initialised. It is a GLUT window, not a bare GLX
// context, because the programs' own frame callbacks (display, idle) swap buffers and ask GLUT
// for the time, which needs GLUT's current window. The test binary runs on an X server of its
// own (ctest starts it under own_display), so the window is seen by no other test.
#pragma once

// The window's side in pixels; the tests render into framebuffer objects or read back state,
// never the window's own pixels.
constexpr int kHiddenWindowSide = 64;

// Opens the window on first use (once per process) and makes its context current; a fatal
// test failure when there is no display or no context.
void openHiddenGlWindow();
