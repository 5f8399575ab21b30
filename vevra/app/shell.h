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
