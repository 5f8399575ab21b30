// Key table. Upper and lower case act alike. The constants have no limits: every press
// multiplies or divides once more, and the next force evaluation reads the new value.
#include "lintor/app/tuning_keys.h"

#include <cctype>

#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

namespace {

constexpr double kTuningFactor = 1.1;

}  // namespace

// One row per tunable of kTunables but dt, which no key changes. The labels and formats are the
// overlay's texts byte for byte, "STRETCH KS" with its space included; the spring constants
// share a line per spring kind, stiffness first.
const TuningKey kTuningKeys[] = {
    {'a', 's', &STRETCH_KS, "STRETCH KS", "%5.2lf     ", 3},
    {'d', 'f', &STRETCH_KD, "STRETCH_KD", "%0.7lf   ", 3},
    {'g', 'h', &BEND_KS, "BEND_KS", "%5.2lf     ", 4},
    {'j', 'k', &BEND_KD, "BEND_KD", "%0.7lf   ", 4},
    {'v', 'b', &SHEAR_KS, "SHEAR_KS", "%5.2lf     ", 5},
    {'n', 'm', &SHEAR_KD, "SHEAR_KD", "%0.7lf   ", 5},
    {'z', 'x', &fabric.w, "w", "%1.4lf\t\t", 1},
};
const size_t kTuningKeyCount = sizeof kTuningKeys / sizeof kTuningKeys[0];

bool pressTuningKey(unsigned char key) {
    const unsigned char lower = static_cast<unsigned char>(std::tolower(key));
    for (size_t i = 0; i < kTuningKeyCount; ++i) {
        const TuningKey& tuning = kTuningKeys[i];
        if (lower == tuning.up) {
            *tuning.value *= kTuningFactor;
            return true;
        }
        if (lower == tuning.down) {
            *tuning.value /= kTuningFactor;
            return true;
        }
    }
    return false;
}
