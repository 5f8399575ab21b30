// Tokens of the program-file language.
//
// The lexer turns the whole source into a token list up front, so the parser
// can look ahead freely without ever reading past the input: every list ends
// with one End token and the parser never moves beyond it. Comments are
// dropped here; number literals are normalised to the spelling GLSL accepts
// (the `f` suffix removed, leading zeros of integers removed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cgrt {

enum class TokenKind { Identifier, IntLiteral, FloatLiteral, Punct, End };

struct Token {
    TokenKind kind;
    std::string text;
    int line;
};

struct LexResult {
    bool ok = false;
    std::vector<Token> tokens;  // ends with an End token when ok
    std::string log;            // "line N: ..." when not ok
};

LexResult tokenize(std::string_view source);

}  // namespace cgrt
