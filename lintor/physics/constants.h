// The process-wide constants and settings of the cloth: the time step, the
// spring and damping constants (the application's keys change them while it
// runs; every force evaluation reads the current values), the count of fixed
// particles and the flags the construction and the step consult.
#pragma once

#include "lintor/physics/spring_force.h"

// Particles per side of the sheet.
constexpr int GRID_N = 20;
// Side of the square sheet along x and y, metres: the grid spans 0 .. kSheetSize,
// and the renderer stretches the cloth texture over the same square.
constexpr float kSheetSize = 5.5f;

// Time step, seconds.
extern double dt;
// Every default spring constant is its base value divided by this.
extern double springScale;
// Spring constants, N/m, and damping constants, N s/m, per spring kind.
extern double STRETCH_KS;
extern double STRETCH_KD;
extern double BEND_KS;
extern double BEND_KD;
extern double SHEAR_KS;
extern double SHEAR_KD;
// The current constants of a spring of the given kind (a SpringKind); zero for
// any other value.
SpringConstants constantsFor(int kind);
// Particles 0 .. fixedCount - 1 are held in place (the sheet's first two rows).
extern int fixedCount;
// The step rebuilds the mass matrix while this is set (at start-up only).
extern bool massDirty;
// Kind stamped into each new Spring.
extern int currentKind;
