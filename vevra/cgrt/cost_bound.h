// A bound on what the GLSL compiler builds from a translation, checked before
// it sees the text.
//
// The translator bounds each expression, but the compiler inlines every call
// and folds values used once into their users, and its passes then recurse
// once per level of the expressions that result and hold a copy of every
// function with its callees inlined. A program file of a few hundred bytes
// whose functions each call the one before twice grows exponentially; a chain
// of functions each calling the one before costs memory with the square of
// its length; a few thousand locals each computed from the one before
// overflow the compiler's stack. Two measures bound all of them:
//
// - the inlined size: the terms (names, literals, operators) of every
//   function that is compiled, each with the functions it calls inlined at
//   every call;
// - the dependency chain: the longest sequence of operations of which each
//   needs the result of the one before, through locals, conditions and calls.
//
// Both are counted on the GLSL text handed to the compiler, conservatively: a value
// assigned again keeps the longest chain it had, a condition lengthens
// everything after it in its function, and every operator of an expression
// counts as a level of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cgrt {

// Limits, chosen by compiling the largest program at each with Mesa's
// compiler (llvmpipe); LANGUAGE.md gives the measured time and memory.
constexpr std::size_t kMaxInlinedTerms = 100000;
constexpr std::size_t kMaxDependencyChain = 5000;  // operations

struct ProgramCost {
    std::size_t inlinedTerms = 0;  // of all the functions of the text
    std::size_t longestChain = 0;  // of any of them
};

// The cost of a GLSL text as the translator writes it (functions defined
// before they are called). Sums and chains stop growing far past the limits.
ProgramCost glslProgramCost(std::string_view glsl);

// Empty when the text is within both limits; otherwise the message for the
// first function at which it passes one, placed by the #line directive
// before the function: "line N: ..." in the program file, "line N of FILE:
// ..." in file N of `files` (Translation::files).
std::string costExcess(std::string_view glsl, const std::vector<std::string>& files);

}  // namespace cgrt
