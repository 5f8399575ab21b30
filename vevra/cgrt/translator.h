// Translation of one entry of a program file to GLSL.
//
// A pure function of the source text: no OpenGL, no files, no global state,
// so that tests and fuzzers can feed it any bytes. It accepts the language
// of LANGUAGE.md and nothing else; whatever it does not understand ends the
// translation with a log line "line N: what was wrong" ("line N of FILE: ..."
// in an included file). Nesting, the size of an expression, the size of the
// GLSL text and what the GLSL compiler builds from it once every call is
// inlined and every loop run (program_cost.h) are bounded, so that hostile input can exhaust
// neither the translator's stack nor the stack, memory or time of the GLSL
// compiler it is handed to, and the work is linear in the size of the input.
//
// The output is a complete shader of one stage for `#version 120` with
// rectangle textures, in which the entry's uniform parameters are uniforms
// and its varying parameters are mapped onto the built-in varyings. Every
// name of the file is given a prefix in the GLSL text ("cg_", or "cgu"
// before a leading '_'), so no name of the file can collide with a GLSL
// keyword or built-in or be one GLSL reserves, and `#line` directives keep
// the GLSL compiler's source string numbers and lines those of the files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vevra/cgrt/program_cost.h"

namespace cgrt {

enum class Stage { Vertex, Fragment };

enum class ValueType { Void, Bool, Int, Float, Float2, Float3, Float4, SamplerRect };

// Depth of nested blocks, parentheses and operators the translator follows.
constexpr int kMaxNesting = 256;
// Operands in one expression, nested ones included. The GLSL compiler
// recurses once per operator of an expression: a chain of some 19,000 terms
// overflows its stack, and our programs' longest expressions have a dozen.
constexpr int kMaxTerms = 1000;
// Swizzles and postfix ++ or -- after one operand (the compiler recurses on
// each as well); `v.xyz.x` has two.
constexpr int kMaxPostfix = 4;
// Length of the GLSL text handed to the compiler, in bytes. The program file
// and its included files are at most kMaxSourceBytes (source_file.h); this
// bounds what their translation may grow to.
constexpr size_t kMaxGlslBytes = 4 << 20;
// Files open at once through #include, the program file not counted.
constexpr int kMaxIncludeDepth = 16;

// A file named by `#include "name"`, found by whoever translates: `path`
// names it in messages and tells two files apart.
struct IncludedFile {
    bool ok = false;
    std::string path;
    std::string text;
    std::string error;  // why it could not be read, when not ok
};
using IncludeResolver = std::function<IncludedFile(const std::string& name)>;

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
    ProgramCost cost;                    // of an accepted one, within every limit
    // The paths of the included files, by their source string number in the
    // GLSL text's #line directives; 0, the program file itself, is "".
    std::vector<std::string> files;
};

// An empty resolver makes every #include fail.
Translation translate(std::string_view source, std::string_view entry, Stage stage,
                      const IncludeResolver& includes = {});

}  // namespace cgrt
