// The parsed form of a function of a program file: its signature, and its
// body already written as GLSL. The parser produces it; the entry's wrapper
// (entry_main.h) reads it. Also the few spelling rules of the GLSL text that
// both follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vevra/cgrt/translator.h"

namespace cgrt {

enum class Qualifier { None, Uniform, In, Out, InOut };
enum class Semantic { None, Position, TexCoord0, Color };

struct Param {
    Qualifier qualifier;
    ValueType type;
    std::string name;
    Semantic semantic;
    int line;
};

struct Function {
    std::string name;
    int line;
    ValueType returnType;
    Semantic returnSemantic;
    std::vector<Param> params;
    std::string body;             // GLSL text of the body, braces included
    std::vector<size_t> callees;  // indices of earlier functions it calls
    // Its cost (program_cost.h), with what it calls.
    size_t inlinedTerms = 0;
    size_t chain = 0;
};

// Ends a translation; line 0 when no line of the file is concerned.
struct TranslationError {
    int line;
    std::string message;
};

std::string_view glslType(ValueType type);

// Every name of the file is prefixed in the GLSL text, so that it cannot
// collide with a GLSL keyword, a built-in or a name the translator adds:
// "cg_" in general, "cgu" before a name that begins with '_' (`_uv` is
// `cgu_uv`), since GLSL reserves every name containing "__". The two
// prefixes keep the names of the file apart.
std::string glslName(std::string_view name);
// The name of the file that glslName turned into `glsl`; empty when `glsl`
// is no such name.
std::string_view nameOfGlsl(std::string_view glsl);

// Makes the GLSL compiler count the next line as line `line` of source
// string `file` (the translation's file number, 0 for the program file).
std::string lineDirective(int line, int file);

// A built-in function of the language and the GLSL function it becomes.
// One with int forms that GLSL 1.20 lacks is called through overloads of
// the translator's own (int_intrinsics.h), except where a constant
// expression needs GLSL's.
struct Intrinsic {
    std::string_view cg;
    std::string_view glsl;
    size_t arity;
    std::string_view overloads = {};  // their name; empty when GLSL's serve
};

const Intrinsic* findIntrinsic(std::string_view name);
// The operator '%', the floored remainder, as the function it becomes.
const Intrinsic& remainderOperator();
// The intrinsic that becomes the GLSL function `glsl` (or its overloads), if
// one does.
const Intrinsic* intrinsicOfGlsl(std::string_view glsl);

std::string glslCall(std::string_view function, const std::vector<std::string>& args);

}  // namespace cgrt
