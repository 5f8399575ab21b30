// The OpenGL context of the vevra tools: a GLUT window hidden as soon as it exists, with GLEW
// initialised and the texture-name pool filled, so that a Simulator can be built on it. The
// simulator renders into framebuffer objects only, so the window's own pixels never matter.
#pragma once

// Opens the window once per process; GLUT ends the process with its message when there is no
// X server.
void openHiddenWindow(const char* title);
