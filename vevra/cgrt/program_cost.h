// A bound on what the GLSL compiler builds from a translation and on the work
// of the program it runs, counted by the translator as it reads the program
// file (translator.h), where every construct is known.
//
// The translator bounds each expression, but the compiler inlines every call
// and folds values used once into their users, and its passes then recurse
// once per level of the expressions that result and hold a copy of every
// function with its callees inlined. A program file of a few hundred bytes
// whose functions each call the one before twice grows exponentially; a chain
// of functions each calling the one before costs memory with the square of
// its length; a few thousand locals each computed from the one before
// overflow the compiler's stack; a loop runs its body once per iteration; and
// every file-level constant is compiled into every program whose entry
// follows it, used or not. Three measures bound all of them:
//
// - the inlined size: the terms (names, literals, operators, keywords) of
//   every function that is compiled, each with the functions it calls inlined
//   at every call, and the body, condition and step of a loop once per
//   iteration; it bounds the compiler's work and the program's work alike;
// - the dependency chain: the longest sequence of operations of which each
//   needs the result of the one before, through locals, conditions, calls and
//   their out and inout arguments, and loops;
// - the terms of the file-level constants compiled with the entry.
//
// They are counted conservatively: a value assigned again keeps the longest
// chain it had, a condition lengthens everything after it in its function,
// every operator of an expression (calls of intrinsics and constructors
// included) counts as a level of it, and in a loop each of them counts once
// per iteration, as in the body written out that many times; a loop's body
// starts from the longest chain before it, and everything after the loop is
// as long as the longest chain in it.
#pragma once

#include <cstddef>

namespace cgrt {

// Limits, chosen by compiling the largest program at each with Mesa's
// compiler (llvmpipe); LANGUAGE.md gives the measured time and memory.
constexpr std::size_t kMaxInlinedTerms = 100000;
constexpr std::size_t kMaxDependencyChain = 5000;  // operations
// The file-level constants of a program, in terms. Each is compiled into
// every program that includes it, used or not (LANGUAGE.md gives what that
// costs), so they are held far below the terms of the functions: 10000 terms
// are some 1100 constants.
constexpr std::size_t kMaxConstantTerms = 10000;

// Costs stop growing here, well past every limit, so that sums and products
// over exponentially many inlined calls and nested loops cannot overflow.
constexpr std::size_t kSaturatedCost = std::size_t(1) << 40;

std::size_t addCost(std::size_t a, std::size_t b);
std::size_t multiplyCost(std::size_t a, std::size_t b);

// The cost of an accepted translation: within every limit.
struct ProgramCost {
    std::size_t inlinedTerms = 0;   // of all the functions compiled
    std::size_t longestChain = 0;   // of any of them
    std::size_t constantTerms = 0;  // of the file-level constants compiled
};

}  // namespace cgrt
