// The values the translator computes itself: of the literals, the file-level
// constants and the arithmetic on them, so that it can count how often a
// loop runs before the GLSL compiler sees the program.
//
// The arithmetic is GLSL's: of two ints an int, otherwise a float computed in
// single precision, as the compiler folds it. Whatever the translator does
// not compute here (an intrinsic, a comparison, a remainder, an int that
// leaves its range, a division by zero) has no known value, and a loop that
// needs it is refused rather than guessed at.
#pragma once

#include <optional>
#include <string_view>

namespace cgrt {

struct KnownValue {
    bool isInt;
    double value;  // an int, or a float's single-precision value
};

using MaybeValue = std::optional<KnownValue>;

// The value of a literal as the lexer spells it (no suffix).
MaybeValue intLiteralValue(std::string_view text);
MaybeValue floatLiteralValue(std::string_view text);

// `a op b` for op one of + - * /, and `op a` for op one of + -.
MaybeValue foldBinary(std::string_view op, const MaybeValue& a, const MaybeValue& b);
MaybeValue foldUnary(std::string_view op, const MaybeValue& a);

// The value a constant of the declared type holds: an int converts to a
// float; a float given to an int has none (GLSL refuses it).
MaybeValue asDeclared(bool declaredInt, const MaybeValue& value);

}  // namespace cgrt
