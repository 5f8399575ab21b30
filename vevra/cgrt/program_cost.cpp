// Saturating arithmetic of costs; see program_cost.h.
#include "vevra/cgrt/program_cost.h"

#include <algorithm>

namespace cgrt {

std::size_t addCost(std::size_t a, std::size_t b) {
    return std::min(a + b, kSaturatedCost);
}

std::size_t multiplyCost(std::size_t a, std::size_t b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    return a > kSaturatedCost / b ? kSaturatedCost : std::min(a * b, kSaturatedCost);
}

}  // namespace cgrt
