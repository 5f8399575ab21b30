// The cost of what the GLSL compiler builds; see cost_bound.h.
//
// The text is read as the translator writes it: declarations and function
// definitions at the top level, each function after a #line directive that
// places it in its file, and every function defined before it is called. A
// call of a function of the text is the only construct whose cost is not in
// its own tokens.
#include "vevra/cgrt/cost_bound.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vevra/cgrt/parsed_function.h"

namespace cgrt {
namespace {

// Costs stop growing here, well past both limits, so that sums over
// exponentially many inlined calls cannot overflow.
constexpr std::size_t kSaturated = std::size_t(1) << 40;

std::size_t add(std::size_t a, std::size_t b) {
    return std::min(a + b, kSaturated);
}

constexpr std::string_view kTwoCharOperators[] = {"==", "!=", "<=", ">=", "&&", "||",
                                                  "++", "--", "+=", "-=", "*=", "/="};
constexpr std::string_view kAssignments[] = {"=", "+=", "-=", "*=", "/="};
constexpr std::string_view kControlWords[] = {"if", "while", "for"};
constexpr std::string_view kSkippedWords[] = {"return", "const", "else", "break", "continue"};
constexpr std::string_view kPunctuation[] = {"(", ")", "{", "}", ";", ",", "."};

template <typename List>
bool isOneOf(const List& list, std::string_view s) {
    return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

bool isIdentifier(std::string_view t) {
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// Where a #line directive puts the lines after it.
struct Place {
    int line = 0;
    int file = 0;
};

// The tokens of a GLSL text, with the place of the function definitions:
// `places[i]` is the place of the last #line directive before token i.
struct Lexed {
    std::vector<std::string_view> tokens;
    std::vector<Place> places;
};

constexpr std::string_view kLineDirective = "#line";

Lexed tokenize(std::string_view text) {
    Lexed lexed;
    Place place;
    size_t i = 0;
    const auto wordChar = [&text](size_t at) {
        return at < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_');
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') {
            size_t end = text.find('\n', i);
            end = end == std::string_view::npos ? text.size() : end;
            const std::string directive(text.substr(i, end - i));
            if (directive.compare(0, kLineDirective.size(), kLineDirective) == 0) {
                char* rest = nullptr;
                // GLSL's "#line N" makes the line after it line N + 1.
                place.line = static_cast<int>(std::strtol(directive.c_str() + kLineDirective.size(),
                                                          &rest, 10)) +
                             1;
                place.file = static_cast<int>(std::strtol(rest, nullptr, 10));
            }
            i = end;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (wordChar(i) || (c == '.' && i + 1 < text.size() &&
                                   std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A name, or a number with its fraction, exponent and suffix.
            const bool number = !isIdentifier(text.substr(i, 1));
            size_t end = i + 1;
            while (wordChar(end) || (number && end < text.size() && text[end] == '.') ||
                   (number && end < text.size() && (text[end] == '+' || text[end] == '-') &&
                    (text[end - 1] == 'e' || text[end - 1] == 'E'))) {
                ++end;
            }
            lexed.tokens.push_back(text.substr(i, end - i));
            lexed.places.push_back(place);
            i = end;
        } else {
            const std::string_view two = text.substr(i, 2);
            const size_t length = isOneOf(kTwoCharOperators, two) ? 2 : 1;
            lexed.tokens.push_back(text.substr(i, length));
            lexed.places.push_back(place);
            i += length;
        }
    }
    return lexed;
}

using Tokens = std::vector<std::string_view>;

bool isNumber(std::string_view t) {
    return std::isdigit(static_cast<unsigned char>(t[0])) || (t[0] == '.' && t.size() > 1);
}

// A function definition of the text: tokens [bodyBegin, bodyEnd) are its
// body inside the braces.
struct GlslFunction {
    std::string_view name;
    Place place;
    std::vector<bool> writesParam;  // per parameter: out or inout
    size_t bodyBegin;
    size_t bodyEnd;
};

size_t matchingClose(const Tokens& t, size_t open, size_t end) {
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
        depth += (t[i] == "(" || t[i] == "{") ? 1 : (t[i] == ")" || t[i] == "}") ? -1 : 0;
        if (depth == 0) {
            return i;
        }
    }
    return end;
}

// The function definitions of the text, in order; declarations between
// them are skipped.
std::vector<GlslFunction> findFunctions(const Lexed& lexed) {
    const Tokens& t = lexed.tokens;
    std::vector<GlslFunction> functions;
    size_t i = 0;
    while (i < t.size()) {
        const bool definition =
            i + 2 < t.size() && isIdentifier(t[i]) && isIdentifier(t[i + 1]) && t[i + 2] == "(";
        if (!definition) {
            while (i < t.size() && t[i] != ";") {
                ++i;
            }
            ++i;
            continue;
        }
        GlslFunction f{t[i + 1], lexed.places[i], {}, 0, 0};
        const size_t close = matchingClose(t, i + 2, t.size());
        bool written = false;
        for (size_t p = i + 3; p <= close && p < t.size(); ++p) {
            if (t[p] == "out" || t[p] == "inout") {
                written = true;
            }
            if ((t[p] == "," || p == close) && p > i + 3) {
                f.writesParam.push_back(written);
                written = false;
            }
        }
        if (close + 1 >= t.size() || t[close + 1] != "{") {
            i = close + 1;  // a declaration without a body
            continue;
        }
        f.bodyBegin = close + 2;
        f.bodyEnd = matchingClose(t, close + 1, t.size());
        functions.push_back(f);
        i = f.bodyEnd + 1;
    }
    return functions;
}

struct FunctionCost {
    size_t inlinedTerms = 0;
    size_t chain = 0;
};

using CostsByName =
    std::unordered_map<std::string_view, std::pair<const GlslFunction*, FunctionCost>>;

// The chain of one function: the longest chain of each of its values, read
// statement by statement.
class ChainCounter {
  public:
    ChainCounter(const Tokens& tokens, const GlslFunction& function, const CostsByName& earlier)
        : m_t(tokens), m_function(function), m_earlier(earlier) {}

    size_t count() {
        size_t start = m_function.bodyBegin;
        int parentheses = 0;
        for (size_t i = m_function.bodyBegin; i < m_function.bodyEnd; ++i) {
            const std::string_view t = m_t[i];
            if (parentheses == 0 && (t == ";" || t == "{" || t == "}")) {
                readStatement(start, i);
                start = i + 1;
                continue;
            }
            parentheses += t == "(" ? 1 : t == ")" ? -1 : 0;
            size_t first = start;
            while (first < i && m_t[first] == "else") {
                ++first;
            }
            if (parentheses == 0 && t == ")" && isOneOf(kControlWords, m_t[first])) {
                readControl(first + 2, i);
                start = i + 1;
            }
        }
        readStatement(start, m_function.bodyEnd);
        return m_longest;
    }

  private:
    size_t depthOf(std::string_view name) const {
        const auto found = m_depths.find(name);
        return found == m_depths.end() ? 0 : found->second;
    }

    void lengthen(std::string_view name, size_t depth) {
        size_t& d = m_depths[name];
        d = std::max(d, depth);
        m_longest = std::max(m_longest, d);
    }

    // The header of "for (init; condition; step)", "if (condition)" or
    // "while (condition)", in [begin, end): the condition decides every value
    // after it.
    void readControl(size_t begin, size_t end) {
        size_t from = begin;
        for (size_t i = begin; i <= end; ++i) {
            if (i == end || m_t[i] == ";") {
                m_condition = std::max(m_condition, readStatement(from, i));
                from = i + 1;
            }
        }
    }

    // A declaration, an assignment or an expression in [begin, end); returns
    // its chain. The declarators of a declaration are read one by one.
    size_t readStatement(size_t begin, size_t end) {
        while (begin < end && isOneOf(kSkippedWords, m_t[begin])) {
            ++begin;
        }
        if (begin == end) {
            return m_condition;
        }
        const bool declaration =
            begin + 1 < end && isIdentifier(m_t[begin]) && isIdentifier(m_t[begin + 1]);
        if (!declaration) {
            return readExpression(begin, end);
        }
        size_t chain = m_condition;
        size_t from = begin + 1;
        int parentheses = 0;
        for (size_t i = from; i <= end; ++i) {
            if (i == end || (parentheses == 0 && m_t[i] == ",")) {
                if (i > from) {
                    lengthen(m_t[from], m_condition);
                    chain = std::max(chain, readExpression(from, i));
                }
                from = i + 1;
            } else {
                parentheses += m_t[i] == "(" ? 1 : m_t[i] == ")" ? -1 : 0;
            }
        }
        return chain;
    }

    // The chain of the value of tokens [begin, end): the longest chain of any
    // name or call in it, plus one for every operator. Every name assigned in
    // it (before '=', '+=', ..., or with ++ or --) gets that chain.
    size_t readExpression(size_t begin, size_t end) {
        size_t longest = m_condition;
        size_t operators = 0;
        std::vector<std::string_view> assigned;
        for (size_t i = begin; i < end; ++i) {
            const std::string_view token = m_t[i];
            const bool swizzle = i > begin && m_t[i - 1] == ".";
            if (isIdentifier(token) && !swizzle) {
                const bool called = i + 1 < end && m_t[i + 1] == "(";
                const auto callee = called ? m_earlier.find(token) : m_earlier.end();
                if (callee != m_earlier.end()) {
                    const size_t close = std::min(matchingClose(m_t, i + 1, end), end - 1);
                    longest = std::max(longest, readCall(i + 2, close, callee->second));
                    i = close;
                    continue;
                }
                if (called) {
                    ++operators;  // an intrinsic or a constructor
                    continue;
                }
                longest = std::max(longest, depthOf(token));
                if (assignedAfter(i, end) || (i > begin && isIncrement(m_t[i - 1]))) {
                    assigned.push_back(token);
                }
            } else if (!isIdentifier(token) && !isNumber(token) && !isOneOf(kPunctuation, token)) {
                ++operators;
            }
        }
        const size_t chain = add(longest, operators);
        for (const std::string_view name : assigned) {
            lengthen(name, chain);
        }
        m_longest = std::max(m_longest, chain);
        return chain;
    }

    static bool isIncrement(std::string_view t) { return t == "++" || t == "--"; }

    // Whether the name at `at` is written by what follows it: an assignment
    // or ++ or --, after any swizzles.
    bool assignedAfter(size_t at, size_t end) const {
        size_t next = at + 1;
        while (next + 1 < end && m_t[next] == ".") {
            next += 2;
        }
        return next < end && (isOneOf(kAssignments, m_t[next]) || isIncrement(m_t[next]));
    }

    // A call of an earlier function, its arguments in [begin, close): its
    // value, and every out or inout argument, has the longest chain of the
    // arguments plus the callee's.
    size_t readCall(size_t begin, size_t close,
                    const std::pair<const GlslFunction*, FunctionCost>& callee) {
        std::vector<std::pair<size_t, size_t>> arguments;
        int parentheses = 0;
        size_t from = begin;
        for (size_t i = begin; i <= close; ++i) {
            if (i == close || (parentheses == 0 && m_t[i] == ",")) {
                if (i > from) {
                    arguments.emplace_back(from, i);
                }
                from = i + 1;
            } else {
                parentheses += m_t[i] == "(" ? 1 : m_t[i] == ")" ? -1 : 0;
            }
        }
        size_t longest = m_condition;
        for (const auto& [first, last] : arguments) {
            longest = std::max(longest, readExpression(first, last));
        }
        const size_t chain = add(longest, callee.second.chain);
        const std::vector<bool>& writes = callee.first->writesParam;
        for (size_t a = 0; a < arguments.size() && a < writes.size(); ++a) {
            if (writes[a]) {
                lengthen(m_t[arguments[a].first], chain);
            }
        }
        return chain;
    }

    const Tokens& m_t;
    const GlslFunction& m_function;
    const CostsByName& m_earlier;
    std::unordered_map<std::string_view, size_t> m_depths;  // by the name of a local
    size_t m_condition = 0;  // the longest chain of the conditions read so far
    size_t m_longest = 0;
};

// The terms of a body, every token but punctuation, with those of every
// earlier function it calls, at each call.
size_t inlinedTerms(const Tokens& t, const GlslFunction& f, const CostsByName& earlier) {
    size_t terms = 0;
    for (size_t i = f.bodyBegin; i < f.bodyEnd; ++i) {
        if (isOneOf(kPunctuation, t[i])) {
            continue;
        }
        terms = add(terms, 1);
        const auto callee =
            i + 1 < f.bodyEnd && t[i + 1] == "(" ? earlier.find(t[i]) : earlier.end();
        if (callee != earlier.end()) {
            terms = add(terms, callee->second.second.inlinedTerms);
        }
    }
    return terms;
}

// Calls `visit` with each function of the text in order, its cost and the
// running total of inlined terms, until `visit` returns false.
template <typename Visit>
void walkCosts(std::string_view glsl, Visit visit) {
    const Lexed lexed = tokenize(glsl);
    const std::vector<GlslFunction> functions = findFunctions(lexed);
    CostsByName earlier;
    size_t total = 0;
    for (const GlslFunction& f : functions) {
        FunctionCost cost;
        cost.inlinedTerms = inlinedTerms(lexed.tokens, f, earlier);
        cost.chain = ChainCounter(lexed.tokens, f, earlier).count();
        earlier[f.name] = {&f, cost};
        total = add(total, cost.inlinedTerms);
        if (!visit(f, cost, total)) {
            return;
        }
    }
}

}  // namespace

ProgramCost glslProgramCost(std::string_view glsl) {
    ProgramCost program;
    walkCosts(glsl, [&program](const GlslFunction&, const FunctionCost& cost, size_t total) {
        program.inlinedTerms = total;
        program.longestChain = std::max(program.longestChain, cost.chain);
        return true;
    });
    return program;
}

std::string costExcess(std::string_view glsl, const std::vector<std::string>& files) {
    std::string excess;
    walkCosts(glsl, [&](const GlslFunction& f, const FunctionCost& cost, size_t total) {
        const std::string_view fileName = nameOfGlsl(f.name);
        const std::string name(fileName.empty() ? f.name : fileName);
        if (total > kMaxInlinedTerms) {
            excess = "'" + name + "' brings the program to more than " +
                     std::to_string(kMaxInlinedTerms) +
                     " terms with every call inlined, more than the GLSL compiler can build: "
                     "call fewer functions, or fewer times";
        } else if (cost.chain > kMaxDependencyChain) {
            excess = "'" + name + "' computes a chain of more than " +
                     std::to_string(kMaxDependencyChain) +
                     " operations each needing the one before (calls included), more than the "
                     "GLSL compiler can build: split the work into passes";
        } else {
            return true;
        }
        const size_t file = static_cast<size_t>(f.place.file);
        excess = "line " + std::to_string(f.place.line) +
                 (file > 0 && file < files.size() ? " of " + files[file] : "") + ": " + excess;
        return false;
    });
    return excess;
}

}  // namespace cgrt
