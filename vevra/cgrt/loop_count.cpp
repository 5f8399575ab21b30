// How many times a counting loop runs; see loop_count.h.
#include "vevra/cgrt/loop_count.h"

#include <algorithm>
#include <cmath>

namespace cgrt {
namespace {

// Bits of a float's significand: a float holds every whole multiple of 2^e
// below 2^(24 + e).
constexpr int kFloatSignificandBits = 24;

// The exponent of the lowest set bit of a float, e in v = odd * 2^e.
int lowestBitExponent(double v) {
    int exponent = 0;
    const double significand = std::frexp(std::fabs(v), &exponent);
    double whole = std::ldexp(significand, kFloatSignificandBits);
    exponent -= kFloatSignificandBits;
    while (std::fmod(whole, 2.0) == 0.0) {
        whole /= 2.0;
        ++exponent;
    }
    return exponent;
}

bool continues(double k, std::string_view relation, double bound) {
    if (relation == "<") {
        return k < bound;
    }
    if (relation == "<=") {
        return k <= bound;
    }
    if (relation == ">") {
        return k > bound;
    }
    return k >= bound;
}

// Steps by which the estimated count is mended at most.
constexpr int kMendingSteps = 4;

const std::string kTooLong = "the loop runs more than " + std::to_string(kMaxLoopIterations) +
                             " times, after which the GLSL driver stops a loop without a word";

}  // namespace

LoopCount countIterations(const KnownValue& start, std::string_view relation,
                          const KnownValue& bound, const KnownValue& step) {
    LoopCount count;
    const double k0 = start.value;
    const double s = step.value;
    if (!continues(k0, relation, bound.value)) {
        count.ok = true;
        return count;
    }
    const bool upwards = relation == "<" || relation == "<=";
    if (s == 0.0 || (s > 0.0) != upwards) {
        count.error = "the loop never ends: its step does not bring the counter to its bound";
        return count;
    }
    // Whole steps from the start to the bound, mended by the test of the
    // values the counter takes, which are exact in a double as in a float
    // when the loop is accepted; a few steps of mending settle any rounding.
    const double estimate = std::floor((bound.value - k0) / s);
    if (estimate > double(kMaxLoopIterations)) {
        count.error = kTooLong;
        return count;
    }
    double n = std::max(1.0, estimate);
    for (int mend = 0; mend < kMendingSteps; ++mend) {
        if (n > 1.0 && !continues(k0 + (n - 1.0) * s, relation, bound.value)) {
            n -= 1.0;
        } else if (continues(k0 + n * s, relation, bound.value)) {
            n += 1.0;
        }
    }
    if (n > double(kMaxLoopIterations)) {
        count.error = kTooLong;
        return count;
    }
    const int e =
        k0 == 0.0 ? lowestBitExponent(s) : std::min(lowestBitExponent(k0), lowestBitExponent(s));
    const double largest = std::max(std::fabs(k0), std::fabs(k0 + n * s));
    const bool settled = !continues(k0 + n * s, relation, bound.value) &&
                         (n == 1.0 || continues(k0 + (n - 1.0) * s, relation, bound.value));
    if (!settled || largest >= std::ldexp(1.0, kFloatSignificandBits + e)) {
        count.error =
            "the counter of the loop takes values a float does not hold exactly: count in whole "
            "numbers below 16777216";
        return count;
    }
    count.ok = true;
    count.iterations = static_cast<std::int64_t>(n);
    return count;
}

}  // namespace cgrt
