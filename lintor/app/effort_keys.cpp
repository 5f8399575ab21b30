/*
 * Turns a press of an effort key into a new tolerance or sweep count in the caller's options. A
 * positive tolerance takes precedence; the sweep count moves only when there is none. The counts
 * are computed on demand, and a 0 ends both searches through them.
 */
#include "lintor/app/effort_keys.h"

namespace {

constexpr double kToleranceFactor = 2.0;

// The ladder's counts in order, the doublings past its end included: the k-th, or 0 past
// kMostSweeps.
int ladderCount(int k) {
    constexpr int kRungs = sizeof kSweepLadder / sizeof kSweepLadder[0];
    if (k < kRungs) {
        return kSweepLadder[k];
    }
    // Index 6 doubles 72 once, to 144. The wide type holds the one doubling that may pass
    // kMostSweeps before the loop stops.
    long long count = kSweepLadder[kRungs - 1];
    for (int doubling = kRungs - 1; doubling < k && count <= kMostSweeps; ++doubling) {
        count *= 2;
    }
    return count <= kMostSweeps ? int(count) : 0;
}

}  // namespace

int moreSweeps(int sweeps) {
    for (int k = 0; ladderCount(k) != 0; ++k) {
        if (ladderCount(k) > sweeps) {
            return ladderCount(k);
        }
    }
    return sweeps;
}

// A count between rungs drops to the nearest lower one: 20 gives 18.
int fewerSweeps(int sweeps) {
    int below = sweeps;
    for (int k = 0; ladderCount(k) != 0 && ladderCount(k) < sweeps; ++k) {
        below = ladderCount(k);
    }
    return below;
}

bool pressEffortKey(unsigned char key, SolveOptions& options) {
    const bool more = key == kMoreEffortKey;
    if (!(more || key == kLessEffortKey) || !options.given()) {
        return false;
    }
    SolveSettings& settings = options.settings;
    if (settings.tolerance > 0.0) {
        const double tolerance =
            more ? settings.tolerance / kToleranceFactor : settings.tolerance * kToleranceFactor;
        // A tolerance stays a relative residual above 0 and below 1.
        if (tolerance > 0.0 && tolerance < 1.0) {
            // Doubling 0.5 gives 1.0, so 0.5 stays, yet the press still returns true.
            settings.tolerance = tolerance;
        }
    } else {
        settings.sweeps = more ? moreSweeps(settings.sweeps) : fewerSweeps(settings.sweeps);
    }
    return true;
}
