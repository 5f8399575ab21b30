// The keyboard: pause, reset and capture the simulation, and scale the spring and damping
// constants and the particle mass by 1.1 per press while it runs. TUNING_KEYS gives each of
// those tunables (declared in lintor/physics/tunables.h) its keys and its overlay text: the keys
// read it, and the overlay draws its names, values and keys from it.
#pragma once

#include <cstddef>

constexpr unsigned char kEscapeKey = 27;  // the ASCII code GLUT delivers for Escape

struct TuningKey {
    unsigned char up;    // lower-case key that multiplies the value by 1.1
    unsigned char down;  // lower-case key that divides it by 1.1
    double* value;       // the value of its row of TUNABLES
    const char* label;   // the name the overlay shows
    const char* format;  // printf format of the value on the overlay, with the gap after it
    int overlayLine;     // overlay line k; tunables sharing a line are drawn in table order
};

extern const TuningKey TUNING_KEYS[];
extern const size_t TUNING_KEY_COUNT;

// The GLUT keyboard callback; the mouse position is not used.
void keyboard(unsigned char key, int x, int y);
// Keeps a copy of the positions of the cloth as just built, for resetCloth.
void saveStartShape();
// Puts the cloth back into its start shape at rest: positions from savedPositions, zero
// velocities, stepCount and time back at zero, and dt at kResetDt.
void resetCloth();
