// The values the translator computes itself; see known_value.h.
#include "vevra/cgrt/known_value.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace cgrt {
namespace {

constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

// An int result outside the 32-bit range yields no value instead of wrapping: 2147483647 + 1 gives
// nullopt.
MaybeValue intValue(double v) {
    if (v < kIntMin || v > kIntMax) {
        return std::nullopt;
    }
    return KnownValue{true, v};
}

// Overflow to infinity and NaN yield no value, so a KnownValue made here is finite.
MaybeValue floatValue(float v) {
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    return KnownValue{false, static_cast<double>(v)};
}

}  // namespace

MaybeValue intLiteralValue(std::string_view text) {
    return intValue(std::strtod(std::string(text).c_str(), nullptr));
}

MaybeValue floatLiteralValue(std::string_view text) {
    // The copy supplies the terminating null strtof needs; parsing stops at a suffix such as f.
    return floatValue(std::strtof(std::string(text).c_str(), nullptr));
}

// An unknown operand makes the result unknown, so nullopt passes up through nested folds.
MaybeValue foldBinary(std::string_view op, const MaybeValue& a, const MaybeValue& b) {
    if (!a || !b) {
        return std::nullopt;
    }
    if (a->isInt && b->isInt) {
        const double x = a->value;
        const double y = b->value;
        if (op == "+") {
            return intValue(x + y);
        }
        if (op == "-") {
            return intValue(x - y);
        }
        if (op == "*") {
            // A product too large for a double to hold exactly is far outside the int range, so
            // rounding never reaches a returned value.
            return intValue(x * y);
        }
        // GLSL leaves the quotient of negative ints to the implementation.
        if (op == "/" && x >= 0 && y > 0) {
            // Both operands are non-negative here, so floor drops the fraction: 7 / 2 gives 3.
            return intValue(std::floor(x / y));
        }
        return std::nullopt;
    }
    // One float operand is enough to get here; the int one is converted, so 1 / 2.0 gives 0.5.
    const float x = static_cast<float>(a->value);
    const float y = static_cast<float>(b->value);
    if (op == "+") {
        return floatValue(x + y);
    }
    if (op == "-") {
        return floatValue(x - y);
    }
    if (op == "*") {
        return floatValue(x * y);
    }
    if (op == "/" && y != 0.0f) {
        return floatValue(x / y);
    }
    return std::nullopt;
}

MaybeValue foldUnary(std::string_view op, const MaybeValue& a) {
    if (!a || (op != "-" && op != "+")) {
        return std::nullopt;
    }
    // Negating the lowest int, -2147483648, leaves the range and gives nullopt.
    const double v = op == "-" ? -a->value : a->value;
    return a->isInt ? intValue(v) : floatValue(static_cast<float>(v));
}

// An int value may initialize a float and becomes one, but a float value for an int is unknown.
MaybeValue asDeclared(bool declaredInt, const MaybeValue& value) {
    if (!value || (declaredInt && !value->isInt)) {
        return std::nullopt;
    }
    return KnownValue{declaredInt, value->value};
}

}  // namespace cgrt
