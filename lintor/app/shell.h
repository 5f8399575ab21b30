// The program's shell: start-up, the GLUT callbacks and the frame loop. main.cpp only wires
// these to GLUT.
#pragma once

// Window and display settings of the program.
constexpr int kWindowSize = 1024;  // pixels along each side at start
extern const char* const kWindowTitle;

enum MenuEntry { kMenuFullScreen = 1, kMenuExit = 2 };

// One-time initialisation after the window exists: starts the sheet, sets the rendering state
// and loads the logo.
void init();
// Builds the cloth, presses the keys of --press, saves its start shape and starts the watch
// over its run.
void startSheet();
// One frame: clear, draw (stepping while running), capture or overlay, swap.
void display();
// Viewport and projection for the new window size; a height of 0 counts as 1 for the aspect.
void reshape(int width, int height);
void mouse(int button, int state, int x, int y);
void special(int key, int x, int y);
void menu(int value);
