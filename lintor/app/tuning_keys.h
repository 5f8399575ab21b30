// The tuning keys: each press scales one of the spring and damping constants or the particle
// mass by a factor of 1.1. The keys are columns of the tunables' rows (kTunables, from
// lintor/physics/tunable_list.h); the keyboard and lintor-bench's --press press them through
// pressTuningKey. Nothing here needs a window, so the headless tools share it with the program.
#pragma once

// Scales the tunable whose key this is, in either case; false, and nothing changed, for a key
// that tunes nothing.
bool pressTuningKey(unsigned char key);
// Whether the key, in either case, is one of the table's.
bool isTuningKey(unsigned char key);
