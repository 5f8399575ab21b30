// How many times a counting loop runs, `for (T k = start; k REL bound;
// k += step)`, computed from its known values (known_value.h) before the
// GLSL compiler sees it, so that the cost bound (program_cost.h) can count
// the work of its body once per iteration.
//
// The count is exact, not estimated: the counter must take values that a
// float holds exactly (whole multiples of the smallest power of two in start
// and step, below 2^24 of it), so that the driver's float arithmetic runs
// through the same values. A loop that would run longer than the driver
// lets one run is refused: Mesa's llvmpipe ends a loop after 65535
// iterations without a word, and the program's results would be wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vevra/cgrt/known_value.h"

namespace cgrt {

// Iterations after which llvmpipe stops a loop (measured: a loop of 65536
// or 100000 iterations adding 1 ran 65535 times).
constexpr std::int64_t kMaxLoopIterations = 65535;

struct LoopCount {
    bool ok = false;
    std::int64_t iterations = 0;
    std::string error;  // why the count is refused, when not ok
};

// `relation` is one of < <= > >=.
LoopCount countIterations(const KnownValue& start, std::string_view relation,
                          const KnownValue& bound, const KnownValue& step);

}  // namespace cgrt
