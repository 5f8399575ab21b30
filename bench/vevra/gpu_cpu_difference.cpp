/*
 * Compares the two states component by component, keeping the largest difference and the largest
 * reference value, from whose ratio the relative figure comes.
 */
#include "gpu_cpu_difference.h"

#include <cmath>

#include "vevra/gpu/tekstur.h"

namespace {

struct Largest {
    double difference = 0.0;
    double value = 0.0;
};

// A NaN in either state shows as a NaN difference.
void keepLargest(double& largest, double value) {
    // A comparison with NaN is false, so NaN needs its own test; once kept, no later number
    // replaces it.
    if (std::isnan(value) || value > largest) {
        largest = value;
    }
}

Largest largestDifference(const std::vector<reference::Vec>& cpu, const std::vector<float>& gpu) {
    Largest l;
    for (size_t p = 0; p < cpu.size(); ++p) {
        for (int e = 0; e < 3; ++e) {
            keepLargest(l.difference, std::fabs(gpu[kFloatsPerTexel * p + e] - cpu[p][e]));
            keepLargest(l.value, std::fabs(cpu[p][e]));
        }
    }
    return l;
}

double relative(const Largest& l) {
    // A reference that is zero throughout gives no scale to divide by, so the absolute difference
    // is returned.
    return l.value > 0.0 ? l.difference / l.value : l.difference;
}

}  // namespace

StateDifference differenceFrom(const reference::Sheet& sheet, const std::vector<float>& x,
                               const std::vector<float>& v) {
    const Largest position = largestDifference(sheet.x, x);
    const Largest velocity = largestDifference(sheet.v, v);
    return {position.difference, relative(position), velocity.difference, relative(velocity)};
}
