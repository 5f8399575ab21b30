// Upper and lower case act alike. The constants have no limits: every press multiplies or
// divides once more, and the next force evaluation reads the new value.
#include "lintor/app/tuning_keys.h"

#include <cctype>

#include "lintor/physics/tunables.h"

namespace {

constexpr double kTuningFactor = 1.1;

}  // namespace

bool pressTuningKey(unsigned char key) {
    const unsigned char lower = static_cast<unsigned char>(std::tolower(key));
    if (lower == kNoKey) {
        return false;
    }
    for (size_t i = 0; i < kTunableCount; ++i) {
        const Tunable& tunable = kTunables[i];
        if (lower == tunable.up) {
            *tunable.value *= kTuningFactor;
            return true;
        }
        if (lower == tunable.down) {
            *tunable.value /= kTuningFactor;
            return true;
        }
    }
    return false;
}

bool isTuningKey(unsigned char key) {
    const unsigned char lower = static_cast<unsigned char>(std::tolower(key));
    if (lower == kNoKey) {
        return false;
    }
    for (size_t i = 0; i < kTunableCount; ++i) {
        if (lower == kTunables[i].up || lower == kTunables[i].down) {
            return true;
        }
    }
    return false;
}
