/*
 * Turns one set of load figures into a thread count, keeping no state between calls.
 */
#include "lintor/sparse/thread_policy.h"

#include <algorithm>
#include <cmath>

int threadsFor(const CoreCounts& counts, int current) {
    const double lower = counts.waiting >= kNotYielding ? std::max(counts.lower, 0.0) : 0.0;
    // The inner max keeps the upper bound from falling below 0, where std::clamp is undefined.
    const double work =
        std::clamp(counts.competing + lower, 0.0, static_cast<double>(std::max(counts.cpus, 0)));
    int free = counts.cpus - static_cast<int>(std::lround(work));
    int most = counts.cpus;
    if (counts.quotaCpus > 0.0) {
        most = std::min(most, static_cast<int>(std::floor(counts.quotaCpus)));
    }
    if (counts.waiting < kHadTheirCores) {
        // With 8 CPUs, no quota, 7.4 competing and `current` 2, free rises from 1 to 3.
        free = std::max(free, std::min(current + 1, most));
    }
    // A quota of 0.5 floors to 0 and still gives one thread.
    return std::clamp(std::min(free, most), 1, kDefaultThreads);
}
