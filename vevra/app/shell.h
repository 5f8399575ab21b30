// The vevra window shell: the process-wide view and input state and the GLUT
// callbacks that read and change it. One step of the simulation runs per
// request (the P key), inside the next frame, before that frame draws.
#pragma once

#include "vevra/app/simulator.h"

extern Simulator* simulator;
extern bool stepRequested;
extern bool rotating;
extern bool zooming;
extern int lastX;
extern int lastY;
// Accumulated view rotation about x and y, in degrees.
extern double angleX;
extern double angleY;
// Rotation still to be added at the next frame, in degrees.
extern float deltaX;
extern float deltaY;
// Translation of the scene along z.
extern float zoom;
// Degrees of rotation per pixel of mouse motion.
extern const float rotationSpeed;
extern float frameCount;
extern int lastSecond;

// What the command line adds to the window, set before the main loop.
// --run: a run of one step per frame, which P pauses and resumes, in place of
// one step per press of P. g_running is set while the run goes on.
extern bool g_runMode;
extern bool g_running;
// Every g_dumpEvery-th step of a run writes the dumps, and so does its last
// step, when P pauses the run or the program ends; 1: every step.
extern int g_dumpEvery;
// The point the view looks at and turns about: the origin, or with --fit the
// middle of the sheet's fixed row (fitView).
extern float g_viewCentre[3];

// The start camera that frames the whole width x height sheet in a window of
// the given size: sets zoom and g_viewCentre (view_fit.h).
void fitView(int gridWidth, int gridHeight, int windowWidth, int windowHeight);

void display();
void idle();
void reshape(int width, int height);
void keyboard(unsigned char key, int x, int y);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
// The window's close button, and GLUT destroying the window as the process ends: ends the
// process with status 0 unless it is ending already.
void closeWindow();
// Ends the process with a failure status and a message once the connection to the X server is
// lost. Call after glutInit.
void watchDisplay();
