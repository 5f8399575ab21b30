// Key table. Upper and lower case act alike. The constants have no limits: every press
// multiplies or divides once more, and the next force evaluation reads the new value.
#include "lintor/app/tuning_keys.h"

#include <cctype>

#include "lintor/app/app_state.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

namespace {

constexpr double TUNING_FACTOR = 1.1;
constexpr unsigned char ESCAPE = 27;
// The start step as the single-precision constant it is, widened: 0.009999999776482582 s.
constexpr double RESET_DT = double(0.01f);

struct TuningKey {
    unsigned char up;    // lower-case key multiplies by TUNING_FACTOR
    unsigned char down;  // lower-case key divides by it
    double* value;
};

const TuningKey TUNING_KEYS[] = {
    {'a', 's', &STRETCH_KS}, {'d', 'f', &STRETCH_KD}, {'g', 'h', &BEND_KS},  {'j', 'k', &BEND_KD},
    {'v', 'b', &SHEAR_KS},   {'n', 'm', &SHEAR_KD},   {'z', 'x', &fabric.w},
};

}  // namespace

void saveStartShape() {
    const int coordinates = fabric.x.size;
    savedPositions = new double[size_t(coordinates)];
    for (int i = 0; i < coordinates; ++i) {
        savedPositions[i] = fabric.x(i);
    }
}

void resetCloth() {
    const int coordinates = fabric.x.size;
    for (int i = 0; i < coordinates; ++i) {
        fabric.x(i) = savedPositions[i];
        fabric.v(i) = 0.0;
    }
    fabric.stepCount = 0;
    dt = RESET_DT;
    fabric.time = 0.0;
}

void keyboard(unsigned char key, int, int) {
    if (key == ESCAPE) {
        running = !running;
        return;
    }
    const unsigned char lower = static_cast<unsigned char>(std::tolower(key));
    switch (lower) {
        case 'p':
            running = !running;
            return;
        case 'r':
            running = false;
            resetCloth();
            return;
        case 'c':
            capturing = true;
            resetCloth();
            frameNumber = 0;
            running = true;
            return;
        default:
            break;
    }
    for (const TuningKey& tuning : TUNING_KEYS) {
        if (lower == tuning.up) {
            *tuning.value *= TUNING_FACTOR;
        } else if (lower == tuning.down) {
            *tuning.value /= TUNING_FACTOR;
        }
    }
}
