// The process-wide state of the program around the cloth: run and capture flags, the saved
// start shape, the camera and the mouse drag, the textures and the light. GLUT callbacks
// take no user data, so the callbacks and the drawing share these globals.
#pragma once

#include <GL/gl.h>

#include <string>

#include "lintor/app/solve_options.h"
#include "lintor/physics/solve_settings.h"

extern bool running;     // while set, every frame advances the cloth by one step
extern bool capturing;   // while set, every frame is written to a JPEG file instead of the overlay
extern int frameNumber;  // number of the next captured frame
extern double* savedPositions;  // 3n positions right after the cloth was built

// How hard every step's solver works, from the command line (lintor's default without it), and
// what the last step's solve did, for the overlay.
extern SolveOptions solveOptions;
extern SolveReport lastSolve;
// --info: the overlay's info line (step, simulated time, grade) without a solve option.
extern bool infoLineAsked;
// The tuning keys of --press, pressed once the cloth is built, before the first step.
extern std::string startKeys;
// Particles per side of the sheet, from --grid (GRID_N without it).
extern int sheetGrid;
// The step of --pause-at after which a run pauses, as lintor-bench counts steps; 0 for none.
extern int pauseAtStep;

// Camera: angles in degrees about x, y and z, pan and zoom in world units (metres).
extern float rotation[3];
extern float panX;
extern float panY;
extern float zoom;

enum MouseMode { kMouseNone = -1, kMouseRotate = 0, kMouseZoom = 1, kMousePan = 2 };
extern int mouseMode;
extern int lastMouseX;  // window coordinates as GLUT reports them, y growing downwards
extern int lastMouseY;

extern GLuint clothTexture;
extern unsigned char* clothPixels;  // the cloth image as uploaded, kept for the whole run
extern GLuint logoTexture;
extern float lightPosition[4];  // a point light in world coordinates
