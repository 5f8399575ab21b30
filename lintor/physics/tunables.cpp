// The tunables' table and their definitions. Each variable takes its start
// value from its row; both are defined in this one file, so the table is
// complete before the first variable reads it. The particle mass is a field
// of the cloth, which gives it Fabric::kParticleMass itself.
#include "lintor/physics/tunables.h"

#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

double springScale = 1.0;

const Tunable kTunables[] = {
    {"dt", &dt, "s", 0.01},
    {"STRETCH_KS", &STRETCH_KS, "N/m", 10000 / springScale},
    {"STRETCH_KD", &STRETCH_KD, "N s/m", 0.0001 / springScale},
    {"BEND_KS", &BEND_KS, "N/m", 10 / springScale},
    {"BEND_KD", &BEND_KD, "N s/m", 0.0001 / springScale},
    {"SHEAR_KS", &SHEAR_KS, "N/m", 10000 / springScale},
    {"SHEAR_KD", &SHEAR_KD, "N s/m", 0.0001 / springScale},
    {"w", &fabric.w, "kg", Fabric::kParticleMass},
};
const size_t kTunableCount = sizeof kTunables / sizeof kTunables[0];

namespace {

double startOf(const double* value) {
    for (const Tunable& tunable : kTunables) {
        if (tunable.value == value) {
            return tunable.start;
        }
    }
    return 0.0;
}

}  // namespace

double dt = startOf(&dt);
double STRETCH_KS = startOf(&STRETCH_KS);
double STRETCH_KD = startOf(&STRETCH_KD);
double BEND_KS = startOf(&BEND_KS);
double BEND_KD = startOf(&BEND_KD);
double SHEAR_KS = startOf(&SHEAR_KS);
double SHEAR_KD = startOf(&SHEAR_KD);

SpringConstants constantsFor(int kind) {
    switch (kind) {
        case STRETCH:
            return {STRETCH_KS, STRETCH_KD};
        case BEND:
            return {BEND_KS, BEND_KD};
        case SHEAR:
            return {SHEAR_KS, SHEAR_KD};
        default:
            return {0.0, 0.0};
    }
}
