// The effort keys: with a solve option on the command line, + and - raise and lower how hard
// the next step's solver works. A fixed count moves along kSweepLadder (9, 10, 12, 18, 36, 72,
// then doubling up to kMostSweeps); a tolerance is halved by + and doubled by -, and stays
// below 1. Without a solve option the keys do nothing, as every key that tunes nothing. No
// tuning key uses either (tuning_keys.h).
#pragma once

#include "lintor/app/solve_options.h"

constexpr unsigned char kMoreEffortKey = '+';
constexpr unsigned char kLessEffortKey = '-';

// The sweep counts + and - step through, in rising order, up to 72; past it each doubles.
constexpr int kSweepLadder[] = {9, 10, 12, 18, 36, 72};

// Raises or lowers the effort of `options` for the key; true when it was an effort key and the
// options had a solve option (the effort may then be at its end and stay). False, and nothing
// changed, for any other key or without a solve option.
bool pressEffortKey(unsigned char key, SolveOptions& options);

// The next count above `sweeps` on the ladder, `sweeps` itself past kMostSweeps; and the one
// below, `sweeps` itself below the ladder's first.
int moreSweeps(int sweeps);
int fewerSweeps(int sweeps);
