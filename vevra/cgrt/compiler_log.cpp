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

// A word of the GLSL text as the language spells it.
std::string_view inLanguageWord(std::string_view word) {
    const std::string_view name = nameOfGlsl(word);
    if (!name.empty()) {
        return name;
    }
    if (const Intrinsic* intrinsic = intrinsicOfGlsl(word)) {
        return intrinsic->cg;
    }
    for (const Spelling& t : kTypes) {
        if (t.glsl == word) {
            return t.cg;
        }
    }
    return word;
}

std::string inLanguageWords(std::string_view glsl) {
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
        out += inLanguageWord(glsl.substr(start, i - start));
    }
    return out;
}

// Where a compiler message is: the source string number and the line as
// the compiler wrote them, the severity when it wrote it before the place,
// and the message after the place.
struct Place {
    std::string_view file;
    std::string_view line;
    std::string_view severity;
    std::string_view message;
};

// The end of the digits that start at `pos`; `pos` itself when none do.
size_t endOfDigits(std::string_view s, size_t pos) {
    while (pos < s.size() && isDigit(s[pos])) {
        ++pos;
    }
    return pos;
}

// Reads "S<between>L<after>" at the start of `s` into place.file and
// place.line, and leaves place.message after it.
bool readNumbers(std::string_view s, std::string_view between, std::string_view after,
                 Place& place) {
    const size_t fileEnd = endOfDigits(s, 0);
    if (fileEnd == 0 || s.substr(fileEnd, between.size()) != between) {
        return false;
    }
    const size_t lineStart = fileEnd + between.size();
    const size_t lineEnd = endOfDigits(s, lineStart);
    if (lineEnd == lineStart || s.substr(lineEnd, after.size()) != after) {
        return false;
    }
    place.file = s.substr(0, fileEnd);
    place.line = s.substr(lineStart, lineEnd - lineStart);
    place.message = s.substr(lineEnd + after.size());
    return true;
}

// The three forms drivers write: Mesa's "S:L(C): error: ...", whose column
// counts in the GLSL text and is dropped; "ERROR: S:L: ..." (or WARNING) of
// the reference compiler and of several vendors' drivers; and
// "S(L) : error C0000: ...".
bool locate(std::string_view line, Place& place) {
    for (const std::string_view severity :
         {std::string_view("ERROR: "), std::string_view("WARNING: ")}) {
        if (line.substr(0, severity.size()) == severity) {
            place.severity = severity == "ERROR: " ? "error: " : "warning: ";
            return readNumbers(line.substr(severity.size()), ":", ": ", place);
        }
    }
    if (readNumbers(line, ":", "(", place)) {
        const size_t close = place.message.find("): ");
        const size_t columnEnd = endOfDigits(place.message, 0);
        if (columnEnd == 0 || close != columnEnd) {
            return false;
        }
        place.message = place.message.substr(close + 3);
        return true;
    }
    return readNumbers(line, "(", ") : ", place);
}

std::string located(std::string_view line, const std::vector<std::string>& files) {
    Place place;
    if (!locate(line, place)) {
        return inLanguageWords(line);
    }
    std::string where = "line " + std::string(place.line);
    if (place.file != "0") {
        // At most a few digits name one of the files; anything else is
        // shown as the compiler wrote it.
        const size_t file = place.file.size() < 6 ? std::stoul(std::string(place.file)) : 0;
        where += file > 0 && file < files.size() ? " of " + files[file]
                                                 : " of source " + std::string(place.file);
    }
    return where + ": " + std::string(place.severity) + inLanguageWords(place.message);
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
