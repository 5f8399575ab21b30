// The tuning keys: each press scales one of the spring and damping constants or the particle
// mass by a factor of 1.1. kTuningKeys gives each of those tunables (declared in
// lintor/physics/tunables.h) its keys and its overlay text: the keyboard and lintor-bench's --press
// press keys through pressTuningKey, and the overlay draws its names, values and keys from the
// table. Nothing here needs a window, so the headless tools share it with the program.
#pragma once

#include <cstddef>

struct TuningKey {
    unsigned char up;    // lower-case key that multiplies the value by 1.1
    unsigned char down;  // lower-case key that divides it by 1.1
    double* value;       // the value of its row of kTunables
    const char* label;   // the name the overlay shows
    const char* format;  // printf format of the value on the overlay, with the gap after it
    int overlayLine;     // overlay line k; tunables sharing a line are drawn in table order
};

extern const TuningKey kTuningKeys[];
extern const size_t kTuningKeyCount;

// Scales the tunable whose key this is, in either case; false, and nothing changed, for a key
// that tunes nothing.
bool pressTuningKey(unsigned char key);
