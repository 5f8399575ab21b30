// The cloth's tunables: the values that lintor's keys change while it runs,
// and the time step, declared once in kTunables with their units and start
// values. The keys add only their letters and overlay formats to this table
// (kTuningKeys), and whatever must visit every tunable, such as a test that
// restores them, walks it.
#pragma once

#include <cstddef>

#include "lintor/physics/spring_force.h"

// Every spring constant's start value is its base value divided by this;
// nothing changes it.
extern double springScale;

// The tunables but the particle mass, a field of the cloth (Fabric::w); each
// is a row of kTunables, which gives its unit and start value.
extern double dt;
extern double STRETCH_KS;
extern double STRETCH_KD;
extern double BEND_KS;
extern double BEND_KD;
extern double SHEAR_KS;
extern double SHEAR_KD;

struct Tunable {
    const char* name;  // the variable's name in the code
    double* value;     // the live value, read by every force evaluation and step
    const char* unit;  // SI: s, N/m, N s/m, kg
    double start;      // the value at start-up, in unit
};

// dt, the six spring and damping constants, and the particle mass w of the
// process-wide cloth.
extern const Tunable kTunables[];
extern const size_t kTunableCount;

// The dt that a reset of the cloth puts back: 0.01 as a single-precision
// constant widened, 0.009999999776482582 s, not the start value 0.01 exactly.
// Kept because every run after a reset steps with it: the sheet's motion after
// R or C, captured frames among it, would change with a corrected value.
constexpr double kResetDt = double(0.01f);

// The current constants of a spring of the given kind (a SpringKind); zero for
// any other value.
SpringConstants constantsFor(int kind);
