// The OpenGL context of the vevra tools: the hidden GLUT window (tools/hidden_glut_window.h)
// with the texture-name pool filled, so that a Simulator can be built on it. The simulator
// renders into framebuffer objects only, so the window's own pixels never matter.
#pragma once

// Opens the window once per process; GLUT ends the process with its message when there is no
// X server, and this with "TITLE: GLEW: ..." and exit status 1 when GLEW cannot start.
void openHiddenWindow(const char* title);
