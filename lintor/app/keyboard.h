// The keyboard: pause, reset and capture the simulation; every other key goes to the tuning
// keys (tuning_keys.h), which scale the constants while the cloth runs.
#pragma once

constexpr unsigned char kEscapeKey = 27;  // the ASCII code GLUT delivers for Escape

// The GLUT keyboard callback; the mouse position is not used.
void keyboard(unsigned char key, int x, int y);
// Presses the keys of --press (startKeys) as the keyboard presses tuning keys.
void pressStartKeys();
// Keeps a copy of the positions of the cloth as just built, for resetCloth.
void saveStartShape();
// Puts the cloth back into its start shape at rest: positions from savedPositions, zero
// velocities, stepCount and time back at zero, and dt at kResetDt.
void resetCloth();
