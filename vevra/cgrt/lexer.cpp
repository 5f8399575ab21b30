// Lexer of the program-file language; see lexer.h.
#include "vevra/cgrt/lexer.h"

#include <cstdint>

namespace cgrt {
namespace {

// Longest operators first so that "+=" is not read as "+" followed by "=".
constexpr std::string_view kPunctuators[] = {
    "++", "--", "+=", "-=", "*=", "/=", "==", "!=", "<=", ">=", "&&", "||", "+", "-", "*",
    "/",  "%",  "=",  "<",  ">",  "!",  "?",  ":",  ".",  ",",  ";",  "(",  ")", "{", "}"};

constexpr std::uint64_t kMaxIntLiteral = 2147483647;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c);
}

std::string describeChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7f) {
        return std::string("'") + c + "'";
    }
    static const char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

class Lexer {
  public:
    explicit Lexer(std::string_view source) : m_src(source) {}

    LexResult run() {
        LexResult result;
        while (skipSpaceAndComments()) {
            if (!m_error.empty()) {
                break;
            }
            const char c = m_src[m_pos];
            if (isIdentStart(c)) {
                identifier(result.tokens);
            } else if (isDigit(c) ||
                       (c == '.' && m_pos + 1 < m_src.size() && isDigit(m_src[m_pos + 1]))) {
                number(result.tokens);
            } else if (!punctuator(result.tokens)) {
                fail(c == '#' ? "preprocessor directives are not supported"
                              : "unexpected character " + describeChar(c));
            }
            if (!m_error.empty()) {
                break;
            }
        }
        if (!m_error.empty()) {
            result.log = m_error;
            result.tokens.clear();
            return result;
        }
        result.tokens.push_back({TokenKind::End, "end of file", m_line});
        result.ok = true;
        return result;
    }

  private:
    // Returns true when a token starts at m_pos, false at the end of input or
    // after an error (an unterminated comment).
    bool skipSpaceAndComments() {
        while (m_pos < m_src.size()) {
            const char c = m_src[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] == '/') {
                while (m_pos < m_src.size() && m_src[m_pos] != '\n') {
                    ++m_pos;
                }
            } else if (c == '/' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] == '*') {
                const int startLine = m_line;
                m_pos += 2;
                for (;;) {
                    if (m_pos + 1 >= m_src.size()) {
                        m_line = startLine;
                        fail("unterminated comment");
                        return true;
                    }
                    if (m_src[m_pos] == '*' && m_src[m_pos + 1] == '/') {
                        m_pos += 2;
                        break;
                    }
                    if (m_src[m_pos] == '\n') {
                        ++m_line;
                    }
                    ++m_pos;
                }
            } else {
                return true;
            }
        }
        return false;
    }

    void identifier(std::vector<Token>& out) {
        const size_t start = m_pos;
        while (m_pos < m_src.size() && isIdentChar(m_src[m_pos])) {
            ++m_pos;
        }
        out.push_back(
            {TokenKind::Identifier, std::string(m_src.substr(start, m_pos - start)), m_line});
    }

    size_t digitsFrom(size_t at) const {
        while (at < m_src.size() && isDigit(m_src[at])) {
            ++at;
        }
        return at;
    }

    void number(std::vector<Token>& out) {
        const size_t start = m_pos;
        size_t end = digitsFrom(m_pos);
        const size_t intEnd = end;
        bool isFloat = false;
        if (end < m_src.size() && m_src[end] == '.') {
            isFloat = true;
            end = digitsFrom(end + 1);
        }
        if (end < m_src.size() && (m_src[end] == 'e' || m_src[end] == 'E')) {
            size_t exp = end + 1;
            if (exp < m_src.size() && (m_src[exp] == '+' || m_src[exp] == '-')) {
                ++exp;
            }
            const size_t expEnd = digitsFrom(exp);
            if (expEnd == exp) {
                m_pos = expEnd;
                fail("malformed number '" + std::string(m_src.substr(start, expEnd - start)) + "'");
                return;
            }
            isFloat = true;
            end = expEnd;
        }
        std::string text(m_src.substr(start, end - start));
        if (end < m_src.size() && (m_src[end] == 'f' || m_src[end] == 'F')) {
            ++end;
            if (!isFloat) {
                text += ".0";
                isFloat = true;
            }
        }
        if (end < m_src.size() && (isIdentChar(m_src[end]) || m_src[end] == '.')) {
            size_t bad = end;
            while (bad < m_src.size() && (isIdentChar(m_src[bad]) || m_src[bad] == '.')) {
                ++bad;
            }
            fail("malformed number '" + std::string(m_src.substr(start, bad - start)) + "'");
            return;
        }
        m_pos = end;
        if (!isFloat) {
            text = normaliseInteger(m_src.substr(start, intEnd - start));
            if (text.empty()) {
                return;
            }
        }
        out.push_back({isFloat ? TokenKind::FloatLiteral : TokenKind::IntLiteral, text, m_line});
    }

    // GLSL reads a leading zero as octal, this language does not.
    std::string normaliseInteger(std::string_view digits) {
        size_t first = 0;
        while (first + 1 < digits.size() && digits[first] == '0') {
            ++first;
        }
        const std::string_view significant = digits.substr(first);
        std::uint64_t value = 0;
        for (const char d : significant) {
            value = value * 10 + static_cast<std::uint64_t>(d - '0');
            if (value > kMaxIntLiteral) {
                fail("integer literal '" + std::string(digits) + "' is too large");
                return {};
            }
        }
        return std::string(significant);
    }

    bool punctuator(std::vector<Token>& out) {
        for (const std::string_view p : kPunctuators) {
            if (m_src.substr(m_pos, p.size()) == p) {
                out.push_back({TokenKind::Punct, std::string(p), m_line});
                m_pos += p.size();
                return true;
            }
        }
        return false;
    }

    void fail(const std::string& what) {
        if (m_error.empty()) {
            m_error = "line " + std::to_string(m_line) + ": " + what;
        }
    }

    std::string_view m_src;
    size_t m_pos = 0;
    int m_line = 1;
    std::string m_error;
};

}  // namespace

LexResult tokenize(std::string_view source) {
    return Lexer(source).run();
}

}  // namespace cgrt
