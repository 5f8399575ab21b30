// The parser of the program-file language, the one class of the translator
// (translator.h), in parts of one idea each: the names and scopes it
// resolves (parser_names.cpp), the declarations at the top level and of
// locals (parse_declarations.cpp), the statements and counting loops
// (parse_statements.cpp), the expressions and calls (parse_expressions.cpp),
// the cost it counts on the way (parser_cost.cpp, program_cost.h) and the
// GLSL text of the program it writes at the end (program_text.cpp).
//
// One pass of recursive descent over the token list both checks the file and
// writes the GLSL text of every function (parsed_function.h); no syntax tree
// is kept. The entry is then wrapped in GLSL's main() (entry_main.h). Names are
// resolved while parsing (everything must be defined before it is used), so
// a function knows which earlier functions it calls, and only the entry and
// the functions it reaches are emitted. Type checking is left to the GLSL
// compiler: the `#line` directives make its messages name the source lines,
// with the included file as the source string number (compiler_log.h).
// Where GLSL 1.20 lacks what the language gives, without knowing the types
// the translator writes forms GLSL takes: a float function's return value
// initialises a float, a `const` local is a variable the translator keeps
// read-only, and min, max, abs, clamp and % go through overloads with int
// forms (int_intrinsics.h). The cost of every function and constant
// (program_cost.h) is counted as it is read, where every construct is known.
//
// The work is linear in the input: a chain of operators is written out once
// it has been read, and local names are looked up in hash tables.
//
// Errors (here and in entryMain) are thrown as TranslationError and caught in
// run(), so none leaves the translator; the first error ends it.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vevra/cgrt/known_value.h"
#include "vevra/cgrt/lexer.h"
#include "vevra/cgrt/parsed_function.h"
#include "vevra/cgrt/program_cost.h"
#include "vevra/cgrt/translator.h"

namespace cgrt {

// A type of the language and the value type it names.
struct TypeName {
    std::string_view cg;
    ValueType type;
};

inline constexpr std::string_view kKeywords[] = {"uniform", "in",    "out",      "inout", "static",
                                                 "const",   "if",    "else",     "for",   "while",
                                                 "return",  "break", "continue", "true",  "false"};

// Words of the full language that this subset leaves out; naming them gives
// a clearer message than "unknown name".
inline constexpr std::string_view kUnsupportedWords[] = {"struct", "typedef", "discard", "do",
                                                         "switch", "case",    "default", "goto"};

// Binary operators by precedence, loosest first; each level is left-associative.
inline const std::vector<std::vector<std::string_view>> kBinaryLevels = {
    {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};

inline constexpr std::string_view kAssignments[] = {"=", "+=", "-=", "*=", "/="};

struct Constant {
    std::string glsl;        // the whole GLSL declaration
    size_t functionsBefore;  // number of functions defined above it
    int line;
    size_t terms;  // its cost in the program (program_cost.h)
};

struct Global {
    bool isFunction;
    size_t index;  // into m_functions, for a function
    int line;
    MaybeValue value;  // of a constant, when the translator computes it
};

// What an expression becomes: its GLSL text, and its value when the
// translator computes it (known_value.h); `chain`, of a whole expression
// only, is its dependency chain (program_cost.h).
struct Expr {
    std::string glsl;
    MaybeValue value = std::nullopt;
    size_t chain = 0;
};

// How a local may be written to: a `const` local never, the counter of a loop
// only by the loop's own step.
enum class Access { Writable, Constant, Counter };

struct Local {
    Access access;
    size_t depth;  // the longest chain of its value (program_cost.h)
};

// A declaration of locals: its GLSL text and the names with their values.
struct Declaration {
    std::string glsl;
    ValueType type;
    std::vector<std::pair<std::string, MaybeValue>> names;
};

// The binary operators whose values the translator computes, and the level
// of kBinaryLevels the bound of a loop's condition is read at.
constexpr std::string_view kFoldedOperators[] = {"+", "-", "*", "/"};
constexpr size_t kAdditiveLevel = 4;
constexpr std::string_view kRelations[] = {"<", "<=", ">", ">="};

template <typename List, typename Value>
bool contains(const List& list, const Value& value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// The type the language names `name`, or null.
const TypeName* findType(std::string_view name);

inline std::string describe(const Token& token) {
    return token.kind == TokenKind::End ? token.text : "'" + token.text + "'";
}

class Parser {
  public:
    Parser(const std::vector<Token>& tokens, const LineMap& lines, std::string_view entry,
           Stage stage)
        : m_tokens(tokens), m_lines(lines), m_entry(entry), m_stage(stage) {}

    // The GLSL text of the entry, or the log of the first error.
    Translation run();

  private:
    // Counts the nesting of the recursive parse functions and stops input
    // that nests deeper than kMaxNesting.
    class NestingGuard {
      public:
        explicit NestingGuard(Parser& t) : m_t(t) {
            if (++m_t.m_nesting > kMaxNesting) {
                throw TranslationError{m_t.peek().line, "nesting deeper than " +
                                                            std::to_string(kMaxNesting) +
                                                            " levels is not supported"};
            }
        }
        ~NestingGuard() { --m_t.m_nesting; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

      private:
        Parser& m_t;
    };

    // ---- tokens ----

    const Token& peek(size_t ahead = 0) const {
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }

    const Token& next() {
        const Token& t = peek();
        if (t.kind != TokenKind::End) {
            ++m_pos;
        }
        return t;
    }

    // The line of the last token read: where something missing after it,
    // such as the ';' of a statement, belongs.
    int lineBefore() const { return m_pos > 0 ? m_tokens[m_pos - 1].line : peek().line; }

    bool isPunct(std::string_view p, size_t ahead = 0) const {
        return peek(ahead).kind == TokenKind::Punct && peek(ahead).text == p;
    }

    bool isWord(std::string_view w, size_t ahead = 0) const {
        return peek(ahead).kind == TokenKind::Identifier && peek(ahead).text == w;
    }

    bool accept(std::string_view p) {
        if (isPunct(p)) {
            next();
            return true;
        }
        return false;
    }

    void expect(std::string_view p, std::string_view where) {
        if (!accept(p)) {
            failAt(lineBefore(), "expected '" + std::string(p) + "' " + std::string(where) +
                                     ", found " + describe(peek()));
        }
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw TranslationError{peek().line, message};
    }

    [[noreturn]] void failAt(int line, const std::string& message) const {
        throw TranslationError{line, message};
    }

    // ---- names and scopes (parser_names.cpp) ----

    // A word the parser found where a type was expected: say why it is none.
    [[noreturn]] void failNotAType(const Token& t) const;

    const TypeName& parseType(std::string_view what);

    // A new name for a constant, function, parameter or local.
    const Token& parseNewName(std::string_view what);

    void openScope() { m_scopes.emplace_back(); }

    void closeScope();

    void declareLocal(const std::string& name, Access access = Access::Writable);

    bool isLocal(const std::string& name) const { return m_locals.count(name) != 0; }

    Local& local(const std::string& name) { return m_locals.at(name).back(); }

    // A `const` local is a plain variable in the GLSL text, since GLSL 1.20
    // wants a constant expression to initialise a const and the language
    // takes any value; so the translator keeps it read-only itself, and the
    // counter of a loop as well, whose iterations it has counted. Whatever
    // GLSL can write to is a variable with swizzles, maybe in parentheses:
    // its name is the first word of its text. A local written takes the
    // chain of the expression that writes it (endExpression).
    void noteWritten(const std::string& glsl, int line);

    // ---- cost (parser_cost.cpp, program_cost.h) ----

    // Terms of the function or constant being read, as written: a loop
    // multiplies what its body counted when it ends (repeatLoop).
    void countTerms(size_t terms) { m_work = addCost(m_work, terms); }

    // An operator, or a call of an intrinsic or a constructor: a term, and a
    // level of the expression's chain.
    void countOperator();

    // A value the expression needs, with the chain that computed it.
    void readChain(size_t chain) { m_expression.inputs = std::max(m_expression.inputs, chain); }

    void beginExpression();

    // The chain of the expression begun last; every local it writes gets it.
    size_t endExpression();

    // Where a loop began: the terms before its condition and step, those
    // before its body, and the chain its body starts from.
    struct LoopStart {
        size_t header;
        size_t body;
        size_t chain;
    };

    // The body of a loop whose condition and step were counted from
    // `headerStart` terms on: read once, starting from the longest chain
    // before it, then repeated (repeatLoop).
    void parseLoopBody(std::string& out, int indent, size_t headerStart, size_t iterations);

    // The one place where a loop's iterations multiply its cost, whatever
    // the body holds (expressions, calls, nested loops, each counted once
    // as written): the condition and step once per iteration and once
    // more, the body's terms once per iteration, and the longest chain and
    // the conditions as if the body were written out that many times, each
    // copy starting where the one before ended. Whatever follows the loop,
    // which may need what it computed, starts from the longest chain in it
    // (program_cost.h), so the chains of the locals the body wrote, never
    // longer, need no lengthening of their own.
    void repeatLoop(const LoopStart& start, size_t iterations);

    // Fails at the first constant or function of the program that brings
    // its cost past a limit, in the order they are compiled; the entry counts
    // twice, itself and inlined into main().
    ProgramCost checkCost(size_t entry, const std::vector<bool>& reached) const;

    void addFunctionCost(const Function& f, ProgramCost& cost) const;

    // ---- declarations (parse_declarations.cpp) ----

    void parseTopLevel();

    void parseConstants();

    void parseFunction(ValueType returnType, const Token& name);

    Param parseParam();

    Semantic parseSemantic();

    // "const" or a type begins a declaration; two words in a row are an
    // attempt at one with a type this language lacks.
    bool startsDeclaration() const;

    Declaration parseDeclaration();

    // ---- statements (parse_statements.cpp) ----

    static void indentTo(std::string& out, int indent) { out.append(4 * indent, ' '); }

    // Statements up to and including the closing brace of a block whose
    // opening brace is already consumed; they share the innermost scope.
    void parseStatementsUntilBrace(std::string& out, int indent);

    // A block, or one statement in its place (the body of if, else and
    // for): a scope of its own either way, written as a block so that a
    // lone declaration there stays valid GLSL. Only a block counts as a
    // level of nesting; the statement counts its own.
    void parseBlock(std::string& out, int indent);

    void parseStatement(std::string& out, int indent);

    // A loop counts: for (TYPE k = A; k REL B; STEP) with A, B and the step
    // known values (known_value.h), so that its iterations are known
    // (loop_count.h) and its condition, step and body cost once per
    // iteration. The counter is read-only in the body.
    void parseFor(std::string& out, int indent);

    Declaration parseLoopStart();

    // The condition "counter REL bound"; returns the text of the whole
    // condition with the bound's value.
    Expr parseLoopCondition(const std::string& counter, std::string_view& relation);

    // The step "counter++", "++counter", "counter += N" and their like;
    // returns its text with the step's value.
    Expr parseLoopStep(const std::string& counter, ValueType type);

    // ---- expressions (parse_expressions.cpp) ----

    // A whole expression: of a statement, a condition, a step of 'for' or an
    // initialiser. It has no comma operator, so it is an assignment; its
    // terms and its chain are counted from here.
    Expr parseExpression();

    Expr parseAssignment();

    Expr parseConditional();

    // One level of a chain of binary operators. GLSL has no '%' on floats, and
    // mod(), its floored remainder, wraps all that stands before it; so the
    // chain is read to its end first and then written once, and a chain costs
    // its length, not its length squared.
    Expr parseBinary(size_t level);

    Expr parseUnary();

    Expr parsePostfix();

    Expr parsePrimary();

    Expr parseVariable(const Token& t);

    std::vector<std::string> parseArguments();

    void checkArity(const Token& name, size_t expected, size_t given) const;

    std::string parseCall(const Token& name);

    // The GLSL function a call of the intrinsic becomes. A constant's value
    // must be a constant expression, which a call of the overloads is not;
    // there GLSL's own float forms serve.
    std::string_view functionFor(const Intrinsic& intrinsic);

    // The function of a chain with `mods` operators '%'.
    std::string_view remainderFunction(size_t mods);

    // ---- the GLSL text (program_text.cpp) ----

    std::string directive(int line) const;

    std::string signature(const Function& f, bool isEntry) const;

    // The GLSL text of the entry and what it reaches; its uniforms and cost.
    std::string emit(std::vector<UniformParam>& uniforms, ProgramCost& cost) const;

    const std::vector<Token>& m_tokens;
    const LineMap& m_lines;
    std::string_view m_entry;
    Stage m_stage;
    size_t m_pos = 0;
    int m_nesting = 0;
    int m_terms = 0;  // of the expression being parsed, against kMaxTerms
    // The cost of what is being read (program_cost.h): the terms of the
    // function or constant, the chain of its conditions so far and its
    // longest chain, the operators and inputs of the expression and the
    // locals it writes; within a loop's body, as if it ran once, until the
    // loop ends (repeatLoop).
    struct ExpressionCost {
        size_t inputs = 0;
        size_t operators = 0;
    };
    size_t m_work = 0;
    size_t m_condition = 0;
    size_t m_longest = 0;
    ExpressionCost m_expression;
    std::vector<std::string> m_written;
    std::map<std::string, Global> m_globals;
    std::vector<Function> m_functions;
    std::vector<Constant> m_constants;
    std::vector<std::unordered_set<std::string>> m_scopes;  // innermost last
    // Per name, the local of each scope declaring it, innermost last.
    std::unordered_map<std::string, std::vector<Local>> m_locals;
    Function* m_current = nullptr;
    bool m_inConstant = false;  // parsing the value of a file-level constant
    std::set<const Intrinsic*> m_overloadsUsed;
};

}  // namespace cgrt
