// Tokens of the program-file language.
//
// The lexer turns the whole source into a token list up front, so the parser
// can look ahead freely without ever reading past the input: every list ends
// with one End token and the parser never moves beyond it. Comments are
// dropped here; number literals are normalised to the spelling GLSL accepts
// (the `f` suffix removed, leading zeros of integers removed).
//
// `#include "file"` is resolved here too: the included file's tokens take the
// place of the directive, so the parser sees one token list. A token's line is
// a line of that whole list, counted across the files; the LineMap turns it
// back into a file and a line of that file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vevra/cgrt/translator.h"

namespace cgrt {

enum class TokenKind { Identifier, IntLiteral, FloatLiteral, Punct, End };

struct Token {
    TokenKind kind;
    std::string text;
    int line;  // a line of the translation, see LineMap
};

// Where the lines of a translation come from. File 0 is the program file;
// the others are the included files, by the path they were read from.
class LineMap {
  public:
    struct Place {
        int file;
        int line;  // in that file, from 1
    };

    // The lines from `firstLine` on are those of `file` from `fileLine` on.
    void startSegment(int firstLine, int file, int fileLine);
    Place locate(int line) const;
    // "line N" in the program file, "line N of FILE" in an included one.
    std::string describe(int line) const;

    std::vector<std::string> files{""};

  private:
    struct Segment {
        int firstLine;
        int file;
        int fileLine;
    };
    std::vector<Segment> m_segments;
};

struct LexResult {
    bool ok = false;
    std::vector<Token> tokens;  // ends with an End token when ok
    LineMap lines;
    std::string log;  // "line N: ..." or "line N of FILE: ..." when not ok
};

LexResult tokenize(std::string_view source, const IncludeResolver& includes);

}  // namespace cgrt
