// Spelling rules of the GLSL text; see parsed_function.h.
#include "vevra/cgrt/parsed_function.h"

namespace cgrt {
namespace {

constexpr Intrinsic kIntrinsics[] = {
    {"texRECT", "texture2DRect", 2},
    {"abs", "abs", 1, "cgrt_abs"},
    {"sign", "sign", 1},
    {"floor", "floor", 1},
    {"ceil", "ceil", 1},
    {"frac", "fract", 1},
    {"sqrt", "sqrt", 1},
    {"rsqrt", "inversesqrt", 1},
    {"pow", "pow", 2},
    {"exp", "exp", 1},
    {"log", "log", 1},
    {"min", "min", 2, "cgrt_min"},
    {"max", "max", 2, "cgrt_max"},
    {"clamp", "clamp", 3, "cgrt_clamp"},
    {"saturate", "clamp", 1},
    {"lerp", "mix", 3},
    {"step", "step", 2},
    {"dot", "dot", 2},
    {"cross", "cross", 2},
    {"length", "length", 1},
    {"distance", "distance", 2},
    {"normalize", "normalize", 1},
};

// Named as GLSL's function in messages: the language has no word for it.
constexpr Intrinsic kRemainder = {"mod", "mod", 2, "cgrt_mod"};

}  // namespace

std::string_view glslType(ValueType type) {
    switch (type) {
        case ValueType::Void:
            return "void";
        case ValueType::Bool:
            return "bool";
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::Float2:
            return "vec2";
        case ValueType::Float3:
            return "vec3";
        case ValueType::Float4:
            return "vec4";
        case ValueType::SamplerRect:
            return "sampler2DRect";
    }
    return "void";
}

constexpr std::string_view kNamePrefix = "cg_";
// Followed by the name's own leading '_'.
constexpr std::string_view kUnderscoreNamePrefix = "cgu";

std::string glslName(std::string_view name) {
    const bool underscore = !name.empty() && name[0] == '_';
    return std::string(underscore ? kUnderscoreNamePrefix : kNamePrefix) + std::string(name);
}

std::string_view nameOfGlsl(std::string_view glsl) {
    if (glsl.size() > kNamePrefix.size() && glsl.substr(0, kNamePrefix.size()) == kNamePrefix) {
        return glsl.substr(kNamePrefix.size());
    }
    const size_t n = kUnderscoreNamePrefix.size();
    if (glsl.size() > n && glsl.substr(0, n) == kUnderscoreNamePrefix && glsl[n] == '_') {
        return glsl.substr(n);
    }
    return {};
}

std::string lineDirective(int line, int file) {
    // In #version 120 the line after "#line n" is line n + 1. The source
    // string number is written every time, 0 included: a "#line n" without
    // one keeps the number of the directive before, so the program file's
    // lines after an #include would be counted as the included file's.
    return "#line " + std::to_string(line - 1) + " " + std::to_string(file) + "\n";
}

const Intrinsic* findIntrinsic(std::string_view name) {
    for (const Intrinsic& i : kIntrinsics) {
        if (i.cg == name) {
            return &i;
        }
    }
    return nullptr;
}

const Intrinsic& remainderOperator() {
    return kRemainder;
}

const Intrinsic* intrinsicOfGlsl(std::string_view glsl) {
    if (glsl == kRemainder.overloads) {
        return &kRemainder;
    }
    for (const Intrinsic& i : kIntrinsics) {
        if (i.glsl == glsl || (!i.overloads.empty() && i.overloads == glsl)) {
            return &i;
        }
    }
    return nullptr;
}

std::string glslCall(std::string_view function, const std::vector<std::string>& args) {
    std::string call = std::string(function) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        call += (i == 0 ? "" : ", ") + args[i];
    }
    return call + ")";
}

}  // namespace cgrt
