// The tunables' variables, their table and the spring constants, all expanded
// from the rows of tunable_list.h. The variables and the table are defined in
// this one file, in the rows' order.
#include "lintor/physics/tunables.h"

#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

double springScale = 1.0;

#define TUNABLE(name, unit, start, ...) double name = start;
#define FABRIC_TUNABLE(...)
#include "lintor/physics/tunable_list.h"
#undef TUNABLE
#undef FABRIC_TUNABLE

// A row as the table holds it, from the variable that holds its value.
#define TUNABLE_ROW(name, variable, unit, start, spring, constant, up, down, label, format, line) \
    Tunable{#name, &variable, unit,  start,  spring, SpringConstant::constant,                    \
            up,    down,      label, format, line},
#define TUNABLE(name, ...) TUNABLE_ROW(name, name, __VA_ARGS__)
#define FABRIC_TUNABLE(name, ...) TUNABLE_ROW(name, fabric.name, __VA_ARGS__)
const Tunable kTunables[] = {
#include "lintor/physics/tunable_list.h"
};
#undef TUNABLE
#undef FABRIC_TUNABLE
#undef TUNABLE_ROW
const size_t kTunableCount = sizeof kTunables / sizeof kTunables[0];

namespace {

// Sets the member of `constants` that a tunable is, when it is a constant of
// springs of this kind.
inline void takeConstant(SpringConstants& constants, int kind, int spring, SpringConstant constant,
                         double value) {
    if (kind != spring) {
        return;
    }
    if (constant == SpringConstant::Stiffness) {
        constants.ks = value;
    } else if (constant == SpringConstant::Damping) {
        constants.kd = value;
    }
}

}  // namespace

// Expanded from the rows rather than read from kTunables: every spring of
// every force evaluation asks, and each row's test folds to one comparison of
// constants.
SpringConstants constantsFor(int kind) {
    SpringConstants constants = {0.0, 0.0};
#define TUNABLE(name, unit, start, spring, constant, ...) \
    takeConstant(constants, kind, spring, SpringConstant::constant, name);
#define FABRIC_TUNABLE(name, unit, start, spring, constant, ...) \
    takeConstant(constants, kind, spring, SpringConstant::constant, fabric.name);
#include "lintor/physics/tunable_list.h"
#undef TUNABLE
#undef FABRIC_TUNABLE
    return constants;
}
