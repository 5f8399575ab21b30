// The keyboard: pause, reset and capture the simulation, and scale the spring and damping
// constants and the particle mass by 1.1 per press while it runs.
#pragma once

// The GLUT keyboard callback; the mouse position is not used.
void keyboard(unsigned char key, int x, int y);
// Keeps a copy of the positions of the cloth as just built, for resetCloth.
void saveStartShape();
// Puts the cloth back into its start shape at rest: positions from savedPositions, zero
// velocities, stepCount, dt and time back at their start values.
void resetCloth();
