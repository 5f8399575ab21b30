#include "lintor/sparse/thread_policy.h"

#include <algorithm>
#include <cmath>

int threadsFor(const CoreCounts& counts) {
    const double lower = counts.waiting >= kNotYielding ? std::max(counts.lower, 0.0) : 0.0;
    const double work =
        std::clamp(counts.competing + lower, 0.0, static_cast<double>(std::max(counts.cpus, 0)));
    int free = counts.cpus - static_cast<int>(std::lround(work));
    if (counts.quotaCpus > 0.0) {
        free = std::min(free, static_cast<int>(std::floor(counts.quotaCpus)));
    }
    return std::clamp(free, 1, kDefaultThreads);
}
