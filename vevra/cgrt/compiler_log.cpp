// The compiler's log in the program files' terms; see compiler_log.h.
#include "vevra/cgrt/compiler_log.h"

#include <string_view>

#include "vevra/cgrt/parsed_function.h"

namespace cgrt {
namespace {

struct Spelling {
    std::string_view glsl;
    std::string_view cg;
};

// The vector types of GLSL that compiler messages mention, candidates of
// built-in functions included, with the names of the language's family.
constexpr Spelling kTypes[] = {
    {"vec2", "float2"}, {"vec3", "float3"},
    {"vec4", "float4"}, {"ivec2", "int2"},
    {"ivec3", "int3"},  {"ivec4", "int4"},
    {"bvec2", "bool2"}, {"bvec3", "bool3"},
    {"bvec4", "bool4"}, {"sampler2DRect", "samplerRECT"},
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || isDigit(c);
}

std::string inLanguageWords(std::string_view glsl) {
    const std::string prefix = glslName("");
    std::string out;
    size_t i = 0;
    while (i < glsl.size()) {
        if (!isWordChar(glsl[i])) {
            out += glsl[i++];
            continue;
        }
        const size_t start = i;
        while (i < glsl.size() && isWordChar(glsl[i])) {
            ++i;
        }
        const std::string_view word = glsl.substr(start, i - start);
        std::string_view cg = word;
        if (word.size() > prefix.size() && word.substr(0, prefix.size()) == prefix) {
            cg = word.substr(prefix.size());
        } else if (const Intrinsic* intrinsic = intrinsicOfGlsl(word)) {
            cg = intrinsic->cg;
        } else {
            for (const Spelling& t : kTypes) {
                if (t.glsl == word) {
                    cg = t.cg;
                }
            }
        }
        out += cg;
    }
    return out;
}

// Mesa's messages begin "FILE:LINE(COLUMN): ". The column counts in the GLSL
// text, not in the program file, so only the file and the line are kept.
std::string located(std::string_view line, const std::vector<std::string>& files) {
    size_t i = 0;
    while (i < line.size() && isDigit(line[i])) {
        ++i;
    }
    const size_t lineStart = i + 1;
    size_t j = lineStart;
    while (j < line.size() && isDigit(line[j])) {
        ++j;
    }
    const size_t close = line.find("): ", j);
    if (i == 0 || i >= line.size() || line[i] != ':' || j == lineStart || j >= line.size() ||
        line[j] != '(' || close == std::string_view::npos) {
        return inLanguageWords(line);
    }
    std::string where = "line " + std::string(line.substr(lineStart, j - lineStart));
    const std::string_view fileNumber = line.substr(0, i);
    if (fileNumber != "0") {
        // At most a few digits name one of the files; anything else is
        // shown as the compiler wrote it.
        const size_t file = fileNumber.size() < 6 ? std::stoul(std::string(fileNumber)) : 0;
        where += file > 0 && file < files.size() ? " of " + files[file]
                                                 : " of source " + std::string(fileNumber);
    }
    return where + ": " + inLanguageWords(line.substr(close + 3));
}

}  // namespace

std::string inProgramFileTerms(const std::string& log, const std::vector<std::string>& files) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        out += located(std::string_view(log).substr(start, end - start), files);
        start = end;
    }
    return out;
}

}  // namespace cgrt
