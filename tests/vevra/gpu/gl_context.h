// An OpenGL compatibility context for tests, on a window that is never mapped:
// the tests render only into framebuffer objects, so nothing shows on the
// shared screen.
#pragma once

// Creates the context on first use and makes it current; GLEW is initialised.
void makeGLContextCurrent();
