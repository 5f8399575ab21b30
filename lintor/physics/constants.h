// The process-wide constants and settings of the cloth: the sheet's size, the
// tunables (tunables.h: the time step and the spring and damping constants,
// which the application's keys change while it runs; every force evaluation
// reads the current values), the count of fixed particles and the flags the
// construction and the step consult.
#pragma once

#include "lintor/physics/tunables.h"

// Particles per side of the sheet.
constexpr int GRID_N = 20;
// The sheets lintor and lintor-bench build on request (--grid), particles per side: at least
// one square of four particles, and at most a 400 x 400 sheet, as memory grows with the sheet
// (docs/performance.md, "What a particle costs in memory").
constexpr int kSmallestGrid = 2;
constexpr int kLargestGrid = 400;
// Side of the square sheet along x and y, metres: the grid spans 0 .. kSheetSize,
// and the renderer stretches the cloth texture over the same square.
constexpr float kSheetSize = 5.5f;

// Particles 0 .. fixedCount - 1 are held in place (the sheet's first two rows).
extern int fixedCount;
// The step rebuilds the mass matrix while this is set (at start-up only).
extern bool massDirty;
enum SpringKind { STRETCH = 0, BEND = 1, SHEAR = 2 };
// Kind stamped into each new Spring (a SpringKind).
extern int currentKind;
