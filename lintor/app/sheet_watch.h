// The window's watch over the sheet: every step is measured and graded as lintor-bench grades
// a run (lintor/physics/grade.h), for the overlay's solve line, and when the sheet diverges one
// line on standard output says at which step and what diverged:
//
//     Duken divergerte i steg 112: en partikkel er lenger enn 20 m fra startsenteret
//
// A zero pivot in the step's inversion still stops the program with its message until a key
// is read, as ever, and then counts as a divergence. The run starts over at R and C, and the line
// may then come again. An effort key starts the grade over from the next step, so the line shows
// the grade of the solve as it now is; a sheet that has diverged stays so until R or C.
#pragma once

#include "lintor/physics/grade.h"
#include "lintor/physics/solve_settings.h"

// A new run from the sheet as it is now (built, or reset to its start shape).
void startWatch();
// The grade starts over from the next step, the step count and a divergence kept.
void restartGrade();
// Measures and grades the step just taken.
void watchStep(const SolveReport& report);

// The steps graded since the grade last started over (0 before the first step, after R or C and
// after an effort key), the grade so far, and the step at which the sheet diverged (counted from
// the last R or C).
int watchedSteps();
Grade watchedGrade();
int watchedDivergedAt();

// With --pause-at N, pauses the run after step N, or after the step in which the sheet was seen
// to diverge if that comes first, and says so on standard output: "Pauset etter steg K". A
// picture of the paused sheet is then the same on a busy machine as on a quiet one.
void pauseWhenDue();
