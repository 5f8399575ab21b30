// Lexer of the program-file language; see lexer.h.
#include "vevra/cgrt/lexer.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "vevra/cgrt/source_file.h"

namespace cgrt {
namespace {

// Longest operators first so that "+=" is not read as "+" followed by "=".
constexpr std::string_view kPunctuators[] = {
    "++", "--", "+=", "-=", "*=", "/=", "==", "!=", "<=", ">=", "&&", "||", "+", "-", "*",
    "/",  "%",  "=",  "<",  ">",  "!",  "?",  ":",  ".",  ",",  ";",  "(",  ")", "{", "}"};

// This is the largest signed 32-bit int. A minus sign is a token of its own, so 2147483648 is
// refused even after a '-'.
constexpr std::uint64_t kMaxIntLiteral = 2147483647;

// The character tests are spelled out as ranges because those of <cctype> depend on the locale and
// are undefined for negative values, which bytes from 0x80 up are where char is signed.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c);
}
// With '\r' as a blank, a file with "\r\n" line ends lexes like one with "\n". '\n' is left out
// because it moves the line count and ends a directive, so the callers treat it themselves.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
// An included file is named as a program file is: a plain name, found in the
// folders the resolver searches, never a path that leads elsewhere.
bool isPlainFileName(std::string_view name) {
    // Neither '/' nor '\\' passes the character test, and the first character may not be '.', so
    // "../x" and ".x" are refused while "a-b.cg" is accepted.
    return !name.empty() && name[0] != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return isIdentChar(c) || c == '.' || c == '-';
    });
}

std::string describeChar(char c) {
    // Where char is signed, the byte 0xc3 would be negative and would index before the table
    // below. As 195 it gives 195 >> 4 = 12 and 195 & 15 = 3, hence "byte 0xc3".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7f) {
        return std::string("'") + c + "'";
    }
    static const char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// What the lexers of the program file and of the files it includes share.
struct LexState {
    const IncludeResolver& includes;
    std::vector<Token> tokens;
    LineMap lines;
    // The program file itself is not in this list, so it does not count towards the include depth.
    std::vector<std::string> open;   // paths of the files being read, outermost first
    std::set<std::string> included;  // every file read so far, by path
    size_t bytes = 0;                // of all files read so far
    int nextLine = 1;                // first line of the translation not yet given out
    // Holds the first error. Every nested lexer tests it in its loop, so an error in an included
    // file also ends the files around it.
    std::string error;
};

// Lexes one file into the shared token list, and the files it includes.
class Lexer {
  public:
    // The source is viewed, not copied, and must outlive the lexer. state.nextLine must already be
    // the line this file is to begin at, because the first segment opens here.
    Lexer(std::string_view source, int file, LexState& state)
        : m_src(source), m_file(file), m_s(state) {
        startSegment(1);
    }

    void run() {
        while (m_s.error.empty() && skipSpaceAndComments()) {
            // An unterminated comment makes the call above return true with m_pos possibly at the
            // end of the input, so the error has to be seen before m_src[m_pos] is read.
            if (!m_s.error.empty()) {
                break;
            }
            const char c = m_src[m_pos];
            if (isIdentStart(c)) {
                identifier();
            } else if (isDigit(c) ||
                       (c == '.' && m_pos + 1 < m_src.size() && isDigit(m_src[m_pos + 1]))) {
                number();
            } else if (c == '#' && m_atLineStart) {
                directive();
            } else if (!punctuator()) {
                fail(c == '#' ? "preprocessor directives are not supported, except #include "
                                "\"file\" on a line of its own"
                              : "unexpected character " + describeChar(c));
            }
            m_atLineStart = false;
        }
        // Hands the line count back to the including file, which continues from here. For the
        // program file, tokenize() takes the line of the End token from it.
        m_s.nextLine = line() + 1;
    }

  private:
    // The line of the translation that the current line of this file is.
    int line() const { return m_firstLine + (m_line - m_segmentLine); }

    // Ties the next free line of the translation to `fileLine` of this file. The caller sets
    // m_s.nextLine first if lines were used since the last segment.
    void startSegment(int fileLine) {
        m_firstLine = m_s.nextLine;
        m_segmentLine = fileLine;
        m_s.lines.startSegment(m_firstLine, m_file, fileLine);
    }

    void push(TokenKind kind, std::string text) {
        m_s.tokens.push_back({kind, std::move(text), line()});
    }

    // Returns true when a token starts at m_pos, false at the end of input or
    // after an error (an unterminated comment).
    bool skipSpaceAndComments() {
        while (m_pos < m_src.size()) {
            const char c = m_src[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                m_atLineStart = true;
            } else if (isBlank(c)) {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] == '/') {
                while (m_pos < m_src.size() && m_src[m_pos] != '\n') {
                    ++m_pos;
                }
            } else if (c == '/' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] == '*') {
                const int startLine = m_line;
                m_pos += 2;
                // Only a newline outside a comment sets this again, so a '#' after a block comment
                // is no directive, even when the comment spans lines.
                m_atLineStart = false;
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

    void skipBlanks() {
        while (m_pos < m_src.size() && isBlank(m_src[m_pos])) {
            ++m_pos;
        }
    }

    // `#include "name"`, alone on its line but for blanks and a // comment.
    void directive() {
        ++m_pos;
        skipBlanks();
        const size_t wordStart = m_pos;
        while (m_pos < m_src.size() && isIdentChar(m_src[m_pos])) {
            ++m_pos;
        }
        if (m_src.substr(wordStart, m_pos - wordStart) != "include") {
            fail("preprocessor directives are not supported, except #include \"file\"");
            return;
        }
        skipBlanks();
        // The search also stops at a newline, so a missing closing quote is reported here and
        // cannot pair up with a quote on a later line.
        const size_t close = m_pos < m_src.size() && m_src[m_pos] == '"'
                                 ? m_src.find_first_of("\"\n", m_pos + 1)
                                 : std::string_view::npos;
        if (close == std::string_view::npos || m_src[close] != '"') {
            fail("#include needs a file name in double quotes");
            return;
        }
        const std::string name(m_src.substr(m_pos + 1, close - m_pos - 1));
        m_pos = close + 1;
        skipBlanks();
        // The comment is left in place for skipSpaceAndComments. A block comment after the file
        // name is refused, since the directive must end its line.
        const bool comment = m_src.substr(m_pos, 2) == "//";
        if (m_pos < m_src.size() && m_src[m_pos] != '\n' && !comment) {
            fail("unexpected text after #include \"" + name + "\"");
            return;
        }
        if (!isPlainFileName(name)) {
            fail("#include \"" + name +
                 "\": name a file of the program folder (letters, digits, '_', '-' and '.')");
            return;
        }
        include(name);
    }

    void include(const std::string& name) {
        if (m_s.open.size() >= static_cast<size_t>(kMaxIncludeDepth)) {
            fail("#include nested deeper than " + std::to_string(kMaxIncludeDepth) + " files");
            return;
        }
        IncludedFile file;
        if (m_s.includes) {
            file = m_s.includes(name);
        } else {
            file.error = "no included files can be read here";
        }
        if (!file.ok) {
            fail("cannot include \"" + name + "\": " + file.error);
            return;
        }
        // A file still being read is also in `included`, so this test has to come before that one;
        // otherwise a circle would be skipped without a message.
        const auto open = std::find(m_s.open.begin(), m_s.open.end(), file.path);
        if (open != m_s.open.end()) {
            std::string chain;
            for (auto f = open; f != m_s.open.end(); ++f) {
                chain += *f + " -> ";
            }
            fail("circular #include: " + chain + file.path);
            return;
        }
        // A file is read once per program, so two files may include the same helpers.
        if (!m_s.included.insert(file.path).second) {
            return;
        }
        // Counted after the duplicate test, so a file included twice adds its size once.
        m_s.bytes += file.text.size();
        if (m_s.bytes > kMaxSourceBytes) {
            fail("the program with its included files is larger than " +
                 std::to_string(kMaxSourceBytes) + " bytes");
            return;
        }
        // The index is the file's place in `files`, where 0 is the program file, so the first
        // included file gets 1.
        const int index = static_cast<int>(m_s.lines.files.size());
        m_s.lines.files.push_back(file.path);
        m_s.nextLine = line() + 1;
        m_s.open.push_back(file.path);
        // The nested lexer views file.text, which lives in this frame until run() returns; the
        // tokens hold copies of their text.
        Lexer(file.text, index, m_s).run();
        m_s.open.pop_back();
        // The rest of the directive's line holds no token; the lines after it
        // continue this file.
        startSegment(m_line);
    }

    void identifier() {
        const size_t start = m_pos;
        while (m_pos < m_src.size() && isIdentChar(m_src[m_pos])) {
            ++m_pos;
        }
        push(TokenKind::Identifier, std::string(m_src.substr(start, m_pos - start)));
    }
    size_t digitsFrom(size_t at) const {
        while (at < m_src.size() && isDigit(m_src[at])) {
            ++at;
        }
        return at;
    }

    // Reads digits, a fraction, an exponent and an 'f' suffix in that order: "1.5f" becomes "1.5",
    // "1f" becomes "1.0", ".5" and "2." stay as they are, and "007" becomes the int "7".
    void number() {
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
        // A letter, digit, '_' or '.' touching the number makes it malformed as a whole, so "1.xy"
        // and "1.2.3" are reported in full instead of being split into tokens.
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
        push(isFloat ? TokenKind::FloatLiteral : TokenKind::IntLiteral, text);
    }

    // GLSL reads a leading zero as octal, this language does not.
    std::string normaliseInteger(std::string_view digits) {
        size_t first = 0;
        // The last digit is kept even if it is zero, so "000" gives "0" and an empty result can
        // only mean failure.
        while (first + 1 < digits.size() && digits[first] == '0') {
            ++first;
        }
        const std::string_view significant = digits.substr(first);
        std::uint64_t value = 0;
        for (const char d : significant) {
            // Before this step `value` is at most 2147483647, so the result is at most 21474836479
            // and cannot overflow 64 bits, however many digits follow.
            value = value * 10 + static_cast<std::uint64_t>(d - '0');
            if (value > kMaxIntLiteral) {
                fail("integer literal '" + std::string(digits) + "' is too large");
                return {};
            }
        }
        return std::string(significant);
    }

    bool punctuator() {
        for (const std::string_view p : kPunctuators) {
            // At this point m_pos is inside the source, and substr cuts itself short at the end,
            // so a two-character operator is compared there without reading past it.
            if (m_src.substr(m_pos, p.size()) == p) {
                push(TokenKind::Punct, std::string(p));
                m_pos += p.size();
                return true;
            }
        }
        return false;
    }

    // Records the error but does not stop anything: the caller must return, and run() then leaves
    // its loop. Later errors are dropped.
    void fail(const std::string& what) {
        if (m_s.error.empty()) {
            m_s.error = m_s.lines.describe(line()) + ": " + what;
        }
    }

    std::string_view m_src;
    int m_file;
    LexState& m_s;
    size_t m_pos = 0;
    int m_line = 1;  // in this file
    bool m_atLineStart = true;
    int m_firstLine = 1;    // the translation's line of m_segmentLine
    int m_segmentLine = 1;  // the line of this file where its current segment starts
};

}  // namespace

// Calls must come with rising first lines, since locate() searches the segments by halving.
void LineMap::startSegment(int firstLine, int file, int fileLine) {
    m_segments.push_back({firstLine, file, fileLine});
}

LineMap::Place LineMap::locate(int line) const {
    // Segments are in the order of their first lines.
    auto after = std::upper_bound(m_segments.begin(), m_segments.end(), line,
                                  [](int l, const Segment& s) { return l < s.firstLine; });
    if (after == m_segments.begin()) {
        return {0, line};
    }
    const Segment& s = *(after - 1);
    return {s.file, s.fileLine + (line - s.firstLine)};
}

std::string LineMap::describe(int line) const {
    const Place place = locate(line);
    const std::string text = "line " + std::to_string(place.line);
    return place.file == 0 ? text : text + " of " + files[static_cast<size_t>(place.file)];
}

LexResult tokenize(std::string_view source, const IncludeResolver& includes) {
    // The byte count starts at the size of the program file, so the limit in include() covers the
    // program together with its included files.
    LexState state{includes, {}, {}, {}, {}, source.size(), 1, {}};
    Lexer(source, 0, state).run();
    LexResult result;
    result.lines = std::move(state.lines);
    if (!state.error.empty()) {
        result.log = state.error;
        return result;
    }
    result.tokens = std::move(state.tokens);
    // nextLine is one past the last line of the program file, so the End token stands on that last
    // line. Its text is worded for messages, where it appears without quotes.
    result.tokens.push_back({TokenKind::End, "end of file", state.nextLine - 1});
    result.ok = true;
    return result;
}

}  // namespace cgrt
