// The intrinsics min, max, abs and clamp, and the remainder a % b, of ints
// as well as of floats.
//
// GLSL 1.20 has them for floats only (the remainder is its mod()): int
// arguments are converted, the result is a float, and `int m = max(i, j);`
// or `int m = n % 2;` does not compile (Mesa accepts the intrinsics all the
// same; stricter compilers refuse them). Their calls therefore go to
// overloads of the translator's own: the float forms pass on to GLSL's, and
// an int form, taken when every argument is an int, gives an int.
#pragma once

#include <string>

#include "vevra/cgrt/parsed_function.h"

namespace cgrt {

// The GLSL definitions of the overloads named intrinsic.overloads; empty
// when it has none.
std::string intOverloads(const Intrinsic& intrinsic);

}  // namespace cgrt
