// Spelling rules of the GLSL text; see parsed_function.h.
#include "vevra/cgrt/parsed_function.h"

namespace cgrt {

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

std::string glslName(std::string_view name) {
    return "cg_" + std::string(name);
}

std::string lineDirective(int line) {
    // In #version 120 the line after "#line n" is line n + 1.
    return "#line " + std::to_string(line - 1) + "\n";
}

std::string glslCall(std::string_view function, const std::vector<std::string>& args) {
    std::string call = std::string(function) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        call += (i == 0 ? "" : ", ") + args[i];
    }
    return call + ")";
}

}  // namespace cgrt
