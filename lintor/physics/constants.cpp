// Definitions of the cloth's process-wide constants and settings.
#include "lintor/physics/constants.h"

#include "lintor/physics/tri_mesh.h"

double dt = 0.01;
double springScale = 1.0;
double STRETCH_KS = 10000 / springScale;
double STRETCH_KD = 0.0001 / springScale;
double BEND_KS = 10 / springScale;
double BEND_KD = 0.0001 / springScale;
double SHEAR_KS = 10000 / springScale;
double SHEAR_KD = 0.0001 / springScale;
int fixedCount = 0;
bool massDirty = true;
int currentKind = STRETCH;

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
