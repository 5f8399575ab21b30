// Overloads of the intrinsics with int forms; see int_intrinsics.h.
#include "vevra/cgrt/int_intrinsics.h"

#include <string_view>

namespace cgrt {
namespace {

// The int form's body over the parameters a, b, c, as GLSL defines the
// float form (clamp is min(max(a, b), c), also when b > c).
struct IntForm {
    std::string_view cg;
    std::string_view body;
};

constexpr IntForm kIntForms[] = {
    {"min", "return a < b ? a : b;"},
    {"max", "return a > b ? a : b;"},
    {"abs", "return a < 0 ? -a : a;"},
    {"clamp", "int t = a > b ? a : b; return t < c ? t : c;"},
    // The floored remainder, with the sign of b, from the remainder of the
    // operands' magnitudes: GLSL defines the division of non-negative ints
    // only.
    {"mod",
     "int m = b < 0 ? -b : b; int n = a < 0 ? -a : a; int r = n - m * (n / m); "
     "if (a < 0 && r != 0) { r = m - r; } return b < 0 && r != 0 ? r - m : r;"},
};

constexpr std::string_view kParams[] = {"a", "b", "c"};

// "T name(T a, U b, U c) { BODY }": the first parameter of type `first`,
// the others of type `rest`.
std::string overload(std::string_view name, size_t arity, std::string_view first,
                     std::string_view rest, std::string_view body) {
    std::string s = std::string(first) + " " + std::string(name) + "(";
    for (size_t i = 0; i < arity; ++i) {
        s += std::string(i == 0 ? "" : ", ") + std::string(i == 0 ? first : rest) + " " +
             std::string(kParams[i]);
    }
    return s + ") { " + std::string(body) + " }\n";
}

}  // namespace

std::string intOverloads(const Intrinsic& intrinsic) {
    if (intrinsic.overloads.empty()) {
        return {};
    }
    std::string args;
    for (size_t i = 0; i < intrinsic.arity; ++i) {
        args += std::string(i == 0 ? "" : ", ") + std::string(kParams[i]);
    }
    const std::string forward = "return " + std::string(intrinsic.glsl) + "(" + args + ");";
    std::string glsl;
    // GLSL's forms: all arguments of one type, and for vectors also every
    // argument after the first a float.
    for (const std::string_view type : {"float", "vec2", "vec3", "vec4"}) {
        glsl += overload(intrinsic.overloads, intrinsic.arity, type, type, forward);
        if (type != "float" && intrinsic.arity > 1) {
            glsl += overload(intrinsic.overloads, intrinsic.arity, type, "float", forward);
        }
    }
    for (const IntForm& f : kIntForms) {
        if (f.cg == intrinsic.cg) {
            glsl += overload(intrinsic.overloads, intrinsic.arity, "int", "int", f.body);
        }
    }
    return glsl;
}

}  // namespace cgrt
