// Translation of one entry of a program file to GLSL.
//
// A pure function of the source text: no OpenGL, no files, no global state,
// so that tests and fuzzers can feed it any bytes. It accepts the language
// of LANGUAGE.md and nothing else; whatever it does not understand ends the
// translation with a log line "line N: what was wrong". Nesting is bounded
// (kMaxNesting), so hostile input cannot exhaust the stack.
//
// The output is a complete shader of one stage for `#version 120` with
// rectangle textures, in which the entry's uniform parameters are uniforms
// and its varying parameters are mapped onto the built-in varyings. Every
// name of the file is given the prefix "cg_" in the GLSL text, so no name of
// the file can collide with a GLSL keyword or built-in, and `#line`
// directives keep the GLSL compiler's line numbers those of the source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cgrt {

enum class Stage { Vertex, Fragment };

enum class ValueType { Void, Bool, Int, Float, Float2, Float3, Float4, SamplerRect };

// Depth of nested blocks, parentheses and operators the translator follows.
constexpr int kMaxNesting = 256;

struct UniformParam {
    std::string name;      // as the entry declares it
    std::string glslName;  // the uniform's name in the GLSL text
    ValueType type;
};

struct Translation {
    bool ok = false;
    std::string glsl;
    std::vector<UniformParam> uniforms;  // the entry's uniform parameters, in order
    std::string log;                     // why the translation failed
};

Translation translate(std::string_view source, std::string_view entry, Stage stage);

}  // namespace cgrt
