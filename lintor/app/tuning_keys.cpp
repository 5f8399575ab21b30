// Upper and lower case act alike. The constants have no limits: every press multiplies or
// divides once more, and the next force evaluation reads the new value.
#include "lintor/app/tuning_keys.h"

#include <cctype>

#include "lintor/physics/tunables.h"

namespace {

constexpr double kTuningFactor = 1.1;

// The row whose key this is, in either case, with `up` telling which of its two keys; null for
// a key that tunes nothing.
const Tunable* tunableOf(unsigned char key, bool& up) {
    const unsigned char lower = static_cast<unsigned char>(std::tolower(key));
    if (lower == kNoKey) {
        return nullptr;
    }
    for (size_t i = 0; i < kTunableCount; ++i) {
        const Tunable& tunable = kTunables[i];
        if (lower == tunable.up || lower == tunable.down) {
            up = lower == tunable.up;
            return &tunable;
        }
    }
    return nullptr;
}

}  // namespace

bool pressTuningKey(unsigned char key) {
    bool up = false;
    const Tunable* tunable = tunableOf(key, up);
    if (tunable == nullptr) {
        return false;
    }
    if (up) {
        *tunable->value *= kTuningFactor;
    } else {
        *tunable->value /= kTuningFactor;
    }
    return true;
}

bool isTuningKey(unsigned char key) {
    bool up = false;
    return tunableOf(key, up) != nullptr;
}
