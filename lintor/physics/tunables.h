// The cloth's tunables: the values that lintor's keys change while it runs,
// and the time step. Each is one row of tunable_list.h, which gives its unit,
// start value, spring constant, keys and overlay text; the process-wide
// variables below and the table kTunables are expanded from those rows, and
// whatever must visit every tunable (the keys, the overlay, lintor-bench, a
// test that restores them) walks the table.
#pragma once

#include <cstddef>

#include "lintor/physics/spring_force.h"

// Every spring constant's start value is its base value divided by this;
// nothing changes it.
extern double springScale;

// The tunables but the particle mass, a field of the cloth (Fabric::w): dt
// and the six spring and damping constants.
#define TUNABLE(name, ...) extern double name;
#define FABRIC_TUNABLE(...)
#include "lintor/physics/tunable_list.h"
#undef TUNABLE
#undef FABRIC_TUNABLE

// The spring column of a tunable that is no spring constant.
constexpr int kNoSpring = -1;
// The key column of a tunable that no key changes.
constexpr unsigned char kNoKey = '\0';

// Which member of a spring kind's SpringConstants a tunable is.
enum class SpringConstant { None, Stiffness, Damping };

// One row of tunable_list.h; its columns say what each field holds.
struct Tunable {
    const char* name;
    double* value;  // the live value, read by every force evaluation and step
    const char* unit;
    double start;
    int spring;
    SpringConstant constant;
    unsigned char up;
    unsigned char down;
    const char* label;
    const char* format;
    int overlayLine;
};

// Every row of tunable_list.h, in its order.
extern const Tunable kTunables[];
extern const size_t kTunableCount;

// The overlay line of every row, in the rows' order, known at compile time so that the overlay
// sizes its texts by the lines the rows name.
constexpr int kTunableOverlayLines[] = {
#define TUNABLE(name, unit, start, spring, constant, up, down, label, format, line) line,
#define FABRIC_TUNABLE TUNABLE
#include "lintor/physics/tunable_list.h"
#undef TUNABLE
#undef FABRIC_TUNABLE
};

// How many different overlay lines the rows name.
constexpr int tunableOverlayLineCount() {
    constexpr int rows = sizeof kTunableOverlayLines / sizeof kTunableOverlayLines[0];
    int count = 0;
    for (int i = 0; i < rows; ++i) {
        int first = 0;  // the first row that names row i's line
        while (kTunableOverlayLines[first] != kTunableOverlayLines[i]) {
            ++first;
        }
        count += first == i ? 1 : 0;
    }
    return count;
}

// The dt that a reset of the cloth puts back: 0.01 as a single-precision
// constant widened, 0.009999999776482582 s, not the start value 0.01 exactly.
// Kept because every run after a reset steps with it: the sheet's motion after
// R or C, captured frames among it, would change with a corrected value.
constexpr double kResetDt = double(0.01f);

// The current constants of a spring of the given kind (a SpringKind); zero for
// any other value.
SpringConstants constantsFor(int kind);
