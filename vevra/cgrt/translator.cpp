// Translator of the program-file language to GLSL; see translator.h and
// LANGUAGE.md.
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
// forms (int_intrinsics.h).
//
// The work is linear in the input: a chain of operators is written out once
// it has been read, and local names are looked up in hash tables.
//
// Errors (here and in entryMain) are thrown as TranslationError and caught in
// translate(), so none leaves the translator; the first error ends it.
#include "vevra/cgrt/translator.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "vevra/cgrt/entry_main.h"
#include "vevra/cgrt/int_intrinsics.h"
#include "vevra/cgrt/known_value.h"
#include "vevra/cgrt/lexer.h"
#include "vevra/cgrt/loop_count.h"
#include "vevra/cgrt/parsed_function.h"
#include "vevra/cgrt/program_cost.h"

namespace cgrt {
namespace {

struct TypeName {
    std::string_view cg;
    ValueType type;
};

constexpr TypeName kTypes[] = {
    {"void", ValueType::Void},     {"bool", ValueType::Bool},
    {"int", ValueType::Int},       {"float", ValueType::Float},
    {"float2", ValueType::Float2}, {"float3", ValueType::Float3},
    {"float4", ValueType::Float4}, {"samplerRECT", ValueType::SamplerRect},
};

constexpr std::string_view kKeywords[] = {"uniform", "in",    "out",      "inout", "static",
                                          "const",   "if",    "else",     "for",   "while",
                                          "return",  "break", "continue", "true",  "false"};

// Words of the full language that this subset leaves out; naming them gives
// a clearer message than "unknown name".
constexpr std::string_view kUnsupportedWords[] = {"struct", "typedef", "discard", "do",
                                                  "switch", "case",    "default", "goto"};
constexpr std::string_view kUnsupportedTypePrefixes[] = {"half", "fixed",   "float", "int",
                                                         "bool", "sampler", "double"};

// Binary operators by precedence, loosest first; each level is left-associative.
const std::vector<std::vector<std::string_view>> kBinaryLevels = {
    {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};

constexpr std::string_view kAssignments[] = {"=", "+=", "-=", "*=", "/="};

// The terms that the float form of a return ("{ float cgrt_return = value;
// return cgrt_return; }") has beyond those of "return value;".
constexpr size_t kFloatReturnTerms = 4;
// The bounds saturate(x) passes to GLSL's clamp.
const std::vector<std::string> kSaturateBounds = {"0.0", "1.0"};

constexpr std::string_view kGlslHeader =
    "#version 120\n#extension GL_ARB_texture_rectangle : require\n";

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

const TypeName* findType(std::string_view name) {
    for (const TypeName& t : kTypes) {
        if (t.cg == name) {
            return &t;
        }
    }
    return nullptr;
}

std::string describe(const Token& token) {
    return token.kind == TokenKind::End ? token.text : "'" + token.text + "'";
}

bool isSwizzle(std::string_view s) {
    if (s.empty() || s.size() > 4) {
        return false;
    }
    for (const std::string_view set : {std::string_view("xyzw"), std::string_view("rgba")}) {
        if (std::all_of(s.begin(), s.end(),
                        [set](char c) { return set.find(c) != std::string_view::npos; })) {
            return true;
        }
    }
    return false;
}

class Translator {
  public:
    Translator(const std::vector<Token>& tokens, const LineMap& lines, std::string_view entry,
               Stage stage)
        : m_tokens(tokens), m_lines(lines), m_entry(entry), m_stage(stage) {}

    Translation run() {
        Translation result;
        try {
            while (peek().kind != TokenKind::End) {
                parseTopLevel();
            }
            result.glsl = emit(result.uniforms, result.cost);
            result.ok = true;
        } catch (const TranslationError& e) {
            result.glsl.clear();
            result.uniforms.clear();
            result.cost = {};
            result.log = e.line > 0 ? m_lines.describe(e.line) + ": " + e.message : e.message;
        }
        return result;
    }

  private:
    // Counts the nesting of the recursive parse functions and stops input
    // that nests deeper than kMaxNesting.
    class NestingGuard {
      public:
        explicit NestingGuard(Translator& t) : m_t(t) {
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
        Translator& m_t;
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

    // ---- names ----

    // A word the parser found where a type was expected: say why it is none.
    [[noreturn]] void failNotAType(const Token& t) const {
        if (t.kind == TokenKind::Identifier) {
            if (contains(kUnsupportedWords, t.text)) {
                failAt(t.line, "'" + t.text + "' is not supported");
            }
            for (const std::string_view prefix : kUnsupportedTypePrefixes) {
                if (t.text.compare(0, prefix.size(), prefix) == 0) {
                    failAt(t.line, "type '" + t.text + "' is not supported");
                }
            }
            failAt(t.line, "unknown type '" + t.text + "'");
        }
        failAt(t.line, "expected a type, found " + describe(t));
    }

    const TypeName& parseType(std::string_view what) {
        const Token& t = peek();
        if (t.kind != TokenKind::Identifier) {
            fail("expected " + std::string(what) + ", found " + describe(t));
        }
        const TypeName* type = findType(t.text);
        if (type == nullptr) {
            failNotAType(t);
        }
        next();
        return *type;
    }

    // A new name for a constant, function, parameter or local.
    const Token& parseNewName(std::string_view what) {
        const Token& t = peek();
        if (t.kind != TokenKind::Identifier) {
            fail("expected " + std::string(what) + ", found " + describe(t));
        }
        if (findType(t.text) != nullptr || findIntrinsic(t.text) != nullptr ||
            contains(kKeywords, t.text) || contains(kUnsupportedWords, t.text)) {
            fail("'" + t.text + "' is a reserved word and cannot be used as a name");
        }
        if (t.text.find("__") != std::string::npos) {
            fail("names containing '__' are reserved");
        }
        const auto global = m_globals.find(t.text);
        if (global != m_globals.end()) {
            fail("'" + t.text + "' is already defined at " + m_lines.describe(global->second.line));
        }
        if (!m_scopes.empty() && m_scopes.back().count(t.text) != 0) {
            fail("'" + t.text + "' is already declared in this scope");
        }
        return next();
    }

    void openScope() { m_scopes.emplace_back(); }

    void closeScope() {
        for (const std::string& name : m_scopes.back()) {
            const auto local = m_locals.find(name);
            local->second.pop_back();
            if (local->second.empty()) {
                m_locals.erase(local);
            }
        }
        m_scopes.pop_back();
    }

    void declareLocal(const std::string& name, Access access = Access::Writable) {
        m_scopes.back().insert(name);
        m_locals[name].push_back(Local{access, m_condition});
    }

    bool isLocal(const std::string& name) const { return m_locals.count(name) != 0; }

    Local& local(const std::string& name) { return m_locals.at(name).back(); }

    // A `const` local is a plain variable in the GLSL text, since GLSL 1.20
    // wants a constant expression to initialise a const and the language
    // takes any value; so the translator keeps it read-only itself, and the
    // counter of a loop as well, whose iterations it has counted. Whatever
    // GLSL can write to is a variable with swizzles, maybe in parentheses:
    // its name is the first word of its text. A local written takes the
    // chain of the expression that writes it (endExpression).
    void noteWritten(const std::string& glsl, int line) {
        const size_t start = glsl.find_first_not_of("( ");
        if (start == std::string::npos) {
            return;
        }
        const size_t end = glsl.find_first_of(" ().", start);
        const std::string name(nameOfGlsl(std::string_view(glsl).substr(start, end - start)));
        const auto found = m_locals.find(name);
        const Access access = found != m_locals.end() ? found->second.back().access
                              : m_globals.count(name) != 0 && !m_globals.at(name).isFunction
                                  ? Access::Constant
                                  : Access::Writable;
        if (access == Access::Constant) {
            failAt(line, "'" + name + "' is a constant and cannot be changed");
        }
        if (access == Access::Counter) {
            failAt(line, "'" + name + "' counts the loop and cannot be changed in it");
        }
        if (found != m_locals.end()) {
            m_written.push_back(name);
        }
    }

    // ---- cost (program_cost.h) ----

    // Terms of the function or constant being read, once per iteration of
    // the loops around them.
    void countTerms(size_t terms) { m_work = addCost(m_work, multiplyCost(terms, m_repeats)); }

    // An operator, or a call of an intrinsic or a constructor: a term, and a
    // level of the expression's chain.
    void countOperator() {
        countTerms(1);
        ++m_expression.operators;
    }

    // A value the expression needs, with the chain that computed it.
    void readChain(size_t chain) { m_expression.inputs = std::max(m_expression.inputs, chain); }

    void beginExpression() {
        m_terms = 0;
        m_expression = {};
        m_written.clear();
    }

    // The chain of the expression begun last; every local it writes gets it.
    size_t endExpression() {
        const size_t chain = addCost(std::max(m_condition, m_expression.inputs),
                                     multiplyCost(m_expression.operators, m_repeats));
        for (const std::string& name : m_written) {
            Local& written = local(name);
            written.depth = std::max(written.depth, chain);
        }
        m_written.clear();
        m_longest = std::max(m_longest, chain);
        return chain;
    }

    std::string directive(int line) const {
        const LineMap::Place place = m_lines.locate(line);
        return lineDirective(place.line, place.file);
    }

    // ---- top level ----

    void parseTopLevel() {
        if (isWord("static")) {
            next();
            if (!isWord("const")) {
                fail("only constants may be declared at file level ('static const')");
            }
        }
        if (isWord("const")) {
            next();
            parseConstants();
            return;
        }
        if (isWord("uniform")) {
            fail(
                "file-level uniforms are not supported: declare them as uniform parameters of "
                "the entry");
        }
        const Token& start = peek();
        if (start.kind != TokenKind::Identifier) {
            fail("expected a function or a constant definition, found " + describe(start));
        }
        const TypeName& type = parseType("a function or a constant definition");
        const Token& name = parseNewName("a function name");
        if (!isPunct("(")) {
            failAt(name.line,
                   "file-level variables are not supported, only constants ('const') "
                   "and functions");
        }
        parseFunction(type.type, name);
    }

    void parseConstants() {
        const int line = peek().line;
        const TypeName& type = parseType("the type of the constant");
        if (type.type == ValueType::Void || type.type == ValueType::SamplerRect) {
            failAt(line, "a constant cannot be of type '" + std::string(type.cg) + "'");
        }
        std::string glsl = directive(line) + "const " + std::string(glslType(type.type)) + " ";
        m_work = 0;
        countTerms(2);  // const TYPE
        for (;;) {
            const Token& name = parseNewName("the name of the constant");
            if (!isPunct("=")) {
                fail("constant '" + name.text + "' needs a value");
            }
            next();
            countTerms(2);  // the name and '='
            m_inConstant = true;
            const Expr value = parseExpression();
            m_inConstant = false;
            glsl += glslName(name.text) + " = " + value.glsl;
            const bool numeric = type.type == ValueType::Int || type.type == ValueType::Float;
            m_globals[name.text] = Global{
                false, m_constants.size(), name.line,
                numeric ? asDeclared(type.type == ValueType::Int, value.value) : std::nullopt};
            if (!accept(",")) {
                break;
            }
            glsl += ", ";
        }
        expect(";", "after the constant");
        m_constants.push_back(Constant{glsl + ";\n", m_functions.size(), line, m_work});
    }

    void parseFunction(ValueType returnType, const Token& name) {
        Function f{name.text, name.line, returnType, Semantic::None, {}, {}, {}};
        m_globals[name.text] = Global{true, m_functions.size(), name.line, std::nullopt};
        m_current = &f;
        m_work = 0;
        m_repeats = 1;
        m_condition = 0;
        m_longest = 0;
        openScope();

        expect("(", "after the function name");
        if (!isPunct(")")) {
            do {
                f.params.push_back(parseParam());
            } while (accept(","));
        }
        expect(")", "after the parameters");
        if (accept(":")) {
            f.returnSemantic = parseSemantic();
        }
        if (isPunct(";")) {
            fail("function declarations without a body are not supported");
        }
        if (!isPunct("{")) {
            fail("expected '{' to begin the body of '" + f.name + "', found " + describe(peek()));
        }
        next();
        f.body = "{\n";
        parseStatementsUntilBrace(f.body, 1);
        f.body += "}\n";
        f.inlinedTerms = m_work;
        f.chain = m_longest;

        closeScope();
        m_current = nullptr;
        m_functions.push_back(std::move(f));
    }

    Param parseParam() {
        Param p{Qualifier::None, ValueType::Void, {}, Semantic::None, peek().line};
        if (isWord("uniform")) {
            p.qualifier = Qualifier::Uniform;
        } else if (isWord("in")) {
            p.qualifier = Qualifier::In;
        } else if (isWord("out")) {
            p.qualifier = Qualifier::Out;
        } else if (isWord("inout")) {
            p.qualifier = Qualifier::InOut;
        }
        if (p.qualifier != Qualifier::None) {
            next();
        }
        const TypeName& type = parseType("a parameter type");
        if (type.type == ValueType::Void) {
            failAt(p.line, "a parameter cannot be of type 'void'");
        }
        p.type = type.type;
        p.name = parseNewName("a parameter name").text;
        if (accept(":")) {
            p.semantic = parseSemantic();
        }
        declareLocal(p.name);
        return p;
    }

    Semantic parseSemantic() {
        const Token& t = peek();
        if (t.kind == TokenKind::Identifier) {
            if (t.text == "POSITION") {
                next();
                return Semantic::Position;
            }
            if (t.text == "TEXCOORD0") {
                next();
                return Semantic::TexCoord0;
            }
            if (t.text == "COLOR" || t.text == "COLOR0") {
                next();
                return Semantic::Color;
            }
        }
        fail("unknown semantic " + describe(t) + " (POSITION, TEXCOORD0 or COLOR)");
    }

    // ---- statements ----

    static void indentTo(std::string& out, int indent) { out.append(4 * indent, ' '); }

    // Statements up to and including the closing brace of a block whose
    // opening brace is already consumed; they share the innermost scope.
    void parseStatementsUntilBrace(std::string& out, int indent) {
        while (!accept("}")) {
            if (peek().kind == TokenKind::End) {
                fail("expected '}' before the end of file");
            }
            parseStatement(out, indent);
        }
    }

    void parseBlock(std::string& out, int indent) {
        NestingGuard guard(*this);
        expect("{", "to begin a block");
        openScope();
        indentTo(out, indent);
        out += "{\n";
        parseStatementsUntilBrace(out, indent + 1);
        indentTo(out, indent);
        out += "}\n";
        closeScope();
    }

    // The body of if, else, for and while, always emitted as a block of its
    // own so that a lone declaration there stays valid GLSL.
    void parseSubStatement(std::string& out, int indent) {
        if (isPunct("{")) {
            parseBlock(out, indent);
            return;
        }
        openScope();
        indentTo(out, indent);
        out += "{\n";
        parseStatement(out, indent + 1);
        indentTo(out, indent);
        out += "}\n";
        closeScope();
    }

    void parseStatement(std::string& out, int indent) {
        NestingGuard guard(*this);
        const Token& t = peek();
        if (isPunct("{")) {
            parseBlock(out, indent);
            return;
        }
        out += directive(t.line);
        indentTo(out, indent);
        if (accept(";")) {
            out += ";\n";
        } else if (isWord("if")) {
            next();
            countTerms(1);
            expect("(", "after 'if'");
            const Expr condition = parseExpression();
            m_condition = std::max(m_condition, condition.chain);
            out += "if (" + condition.glsl + ")\n";
            expect(")", "after the condition");
            parseSubStatement(out, indent);
            if (isWord("else")) {
                next();
                countTerms(1);
                indentTo(out, indent);
                out += "else\n";
                parseSubStatement(out, indent);
            }
        } else if (isWord("for")) {
            next();
            parseFor(out, indent);
        } else if (isWord("while")) {
            fail(
                "'while' is not supported: a loop counts, as in for (int i = 0; i < N; i++) with "
                "N a constant, so that its work is known before it runs");
        } else if (isWord("return")) {
            next();
            countTerms(1);
            const std::string value = isPunct(";") ? std::string() : parseExpression().glsl;
            expect(";", "after the return statement");
            if (value.empty()) {
                out += "return;\n";
            } else if (m_current->returnType == ValueType::Float) {
                // GLSL 1.20 converts an int to a float in an initialiser
                // but not in a return.
                countTerms(kFloatReturnTerms);
                out += "{ float cgrt_return = " + value + "; return cgrt_return; }\n";
            } else {
                out += "return " + value + ";\n";
            }
        } else if (isWord("break") || isWord("continue")) {
            countTerms(1);
            out += next().text;
            expect(";", "after '" + t.text + "'");
            out += ";\n";
        } else if (startsDeclaration()) {
            out += parseDeclaration().glsl;
            expect(";", "after the declaration");
            out += ";\n";
        } else {
            out += parseExpression().glsl;
            expect(";", "after the expression");
            out += ";\n";
        }
    }

    // A loop counts: for (TYPE k = A; k REL B; STEP) with A, B and the step
    // known values (known_value.h), so that its iterations are known
    // (loop_count.h) and its condition, step and body cost once per
    // iteration. The counter is read-only in the body.
    void parseFor(std::string& out, int indent) {
        countTerms(1);
        expect("(", "after 'for'");
        openScope();
        const Declaration init = parseLoopStart();
        const std::string& counter = init.names[0].first;
        const size_t startWork = m_work;
        std::string header = "for (" + init.glsl + "; ";
        std::string_view relation;
        const Expr bound = parseLoopCondition(counter, relation);
        header += bound.glsl + "; ";
        const Expr step = parseLoopStep(counter, init.type);
        header += step.glsl + ")\n";
        const LoopCount count =
            countIterations(*init.names[0].second, relation, *bound.value, *step.value);
        if (!count.ok) {
            failAt(lineBefore(), count.error);
        }
        const size_t iterations = static_cast<size_t>(count.iterations);
        // The condition runs once more than the step; both count as often.
        m_work = addCost(startWork, multiplyCost(m_work - startWork, iterations + 1));
        Local& k = local(counter);
        k.access = Access::Counter;
        k.depth = 0;
        out += header;
        parseLoopBody(out, indent, iterations);
        closeScope();
    }

    Declaration parseLoopStart() {
        const bool counts = startsDeclaration() && !isWord("const");
        Declaration init = counts ? parseDeclaration() : Declaration{};
        if (!counts || init.names.size() != 1 || !init.names[0].second ||
            (init.type != ValueType::Int && init.type != ValueType::Float)) {
            fail(
                "a 'for' loop declares its counter, an int or a float, with a constant start: "
                "for (int i = 0; i < N; i++)");
        }
        expect(";", "after the initialisation of 'for'");
        return init;
    }

    // The condition "counter REL bound"; returns the text of the whole
    // condition with the bound's value.
    Expr parseLoopCondition(const std::string& counter, std::string_view& relation) {
        const auto found = std::find_if(std::begin(kRelations), std::end(kRelations),
                                        [this](std::string_view r) { return isPunct(r, 1); });
        const std::string form = "the condition of a 'for' loop compares its counter '" + counter +
                                 "' with a constant: " + counter + " < N, <= N, > N or >= N";
        if (!isWord(counter) || found == std::end(kRelations)) {
            fail(form);
        }
        beginExpression();
        relation = *found;
        Expr condition{parseVariable(next()).glsl + " " + std::string(relation) + " "};
        next();
        countOperator();
        const Expr bound = parseBinary(kAdditiveLevel);
        if (!bound.value || !isPunct(";")) {
            fail(form);
        }
        endExpression();
        next();
        condition.glsl += bound.glsl;
        condition.value = bound.value;
        return condition;
    }

    // The step "counter++", "++counter", "counter += N" and their like;
    // returns its text with the step's value.
    Expr parseLoopStep(const std::string& counter, ValueType type) {
        const std::string form = "the step of a 'for' loop changes its counter '" + counter +
                                 "' by a constant: " + counter + "++, " + counter + "--, " +
                                 counter + " += N or " + counter + " -= N";
        const KnownValue one{type == ValueType::Int, 1.0};
        beginExpression();
        Expr step;
        if ((isPunct("++") || isPunct("--")) && isWord(counter, 1)) {
            const bool up = isPunct("++");
            step.glsl = next().text;
            countOperator();
            step.glsl += parseVariable(next()).glsl;
            step.value = up ? one : KnownValue{one.isInt, -1.0};
        } else if (isWord(counter) && (isPunct("++", 1) || isPunct("--", 1))) {
            step.glsl = parseVariable(next()).glsl;
            const bool up = isPunct("++");
            step.glsl += next().text;
            countOperator();
            step.value = up ? one : KnownValue{one.isInt, -1.0};
        } else if (isWord(counter) && (isPunct("+=", 1) || isPunct("-=", 1))) {
            step.glsl = parseVariable(next()).glsl;
            const std::string op = next().text;
            countOperator();
            const Expr by = parseAssignment();
            step.glsl += " " + op + " " + by.glsl;
            step.value = op == "+=" ? by.value : foldUnary("-", by.value);
        } else {
            fail(form);
        }
        if (!step.value || (one.isInt && !step.value->isInt) || !isPunct(")")) {
            fail(form);
        }
        endExpression();
        next();
        return step;
    }

    // The body, once per iteration: its terms, and in its chains every
    // operation, as if it were written out that many times. Whatever
    // follows the loop may need what it computed, so it starts from the
    // longest chain in it (program_cost.h).
    void parseLoopBody(std::string& out, int indent, size_t iterations) {
        const size_t outerRepeats = m_repeats;
        const size_t longestBefore = m_longest;
        m_repeats = multiplyCost(m_repeats, iterations);
        m_longest = 0;
        parseSubStatement(out, indent);
        m_condition = std::max(m_condition, addCost(longestBefore, m_longest));
        m_longest = std::max(longestBefore, m_condition);
        m_repeats = outerRepeats;
    }

    // "const" or a type begins a declaration; two words in a row are an
    // attempt at one with a type this language lacks.
    bool startsDeclaration() const {
        if (isWord("const")) {
            return true;
        }
        const Token& t = peek();
        if (t.kind != TokenKind::Identifier) {
            return false;
        }
        if (findType(t.text) != nullptr) {
            return !isPunct("(", 1);
        }
        if (peek(1).kind == TokenKind::Identifier) {
            failNotAType(t);
        }
        return false;
    }

    Declaration parseDeclaration() {
        const bool readOnly = isWord("const");
        if (readOnly) {
            next();
        }
        const int line = peek().line;
        const TypeName& type = parseType("a type");
        if (type.type == ValueType::Void || type.type == ValueType::SamplerRect) {
            failAt(line, "a local variable cannot be of type '" + std::string(type.cg) + "'");
        }
        countTerms(1);
        Declaration declaration{std::string(glslType(type.type)) + " ", type.type, {}};
        for (;;) {
            const Token& name = parseNewName("a variable name");
            countTerms(1);
            declaration.glsl += glslName(name.text);
            MaybeValue value;
            size_t chain = m_condition;
            if (accept("=")) {
                const Expr init = parseExpression();
                declaration.glsl += " = " + init.glsl;
                // The '=' is an operation of the chain, as an assignment's.
                countTerms(1);
                chain = addCost(init.chain, m_repeats);
                m_longest = std::max(m_longest, chain);
                value = asDeclared(type.type == ValueType::Int, init.value);
            } else if (readOnly) {
                failAt(name.line, "constant '" + name.text + "' needs a value");
            }
            declareLocal(name.text, readOnly ? Access::Constant : Access::Writable);
            local(name.text).depth = chain;
            declaration.names.emplace_back(name.text, value);
            if (!accept(",")) {
                break;
            }
            declaration.glsl += ", ";
        }
        return declaration;
    }

    // ---- expressions ----

    // A whole expression: of a statement, a condition, a step of 'for' or an
    // initialiser. It has no comma operator, so it is an assignment; its
    // terms and its chain are counted from here.
    Expr parseExpression() {
        beginExpression();
        Expr e = parseAssignment();
        e.chain = endExpression();
        return e;
    }

    Expr parseAssignment() {
        NestingGuard guard(*this);
        Expr left = parseConditional();
        for (const std::string_view op : kAssignments) {
            if (isPunct(op)) {
                noteWritten(left.glsl, peek().line);
                next();
                countOperator();
                return Expr{left.glsl + " " + std::string(op) + " " + parseAssignment().glsl};
            }
        }
        return left;
    }

    Expr parseConditional() {
        NestingGuard guard(*this);
        Expr condition = parseBinary(0);
        if (!accept("?")) {
            return condition;
        }
        countOperator();
        const std::string whenTrue = parseAssignment().glsl;
        expect(":", "in the conditional expression");
        countOperator();
        return Expr{condition.glsl + " ? " + whenTrue + " : " + parseConditional().glsl};
    }

    // One level of a chain of binary operators. GLSL has no '%' on floats, and
    // mod(), its floored remainder, wraps all that stands before it; so the
    // chain is read to its end first and then written once, and a chain costs
    // its length, not its length squared.
    Expr parseBinary(size_t level) {
        if (level == kBinaryLevels.size()) {
            return parseUnary();
        }
        Expr first = parseBinary(level + 1);
        std::vector<std::pair<std::string_view, std::string>> rest;
        size_t mods = 0;
        size_t length = first.glsl.size();
        MaybeValue value = first.value;
        for (;;) {
            const auto& ops = kBinaryLevels[level];
            const auto op = std::find_if(ops.begin(), ops.end(),
                                         [this](std::string_view o) { return isPunct(o); });
            if (op == ops.end()) {
                break;
            }
            next();
            countOperator();
            Expr right = parseBinary(level + 1);
            value = contains(kFoldedOperators, *op) ? foldBinary(*op, value, right.value)
                                                    : std::nullopt;
            rest.emplace_back(*op, std::move(right.glsl));
            mods += *op == "%" ? 1 : 0;
            length += rest.back().second.size() + op->size() + 2;
        }
        if (rest.empty()) {
            return first;
        }
        const std::string_view mod = remainderFunction(mods);
        std::string chain;
        chain.reserve(length + (mod.size() + 1) * mods);
        for (size_t i = 0; i < mods; ++i) {
            chain += mod;
            chain += "(";
        }
        chain += first.glsl;
        for (const auto& [op, right] : rest) {
            if (op == "%") {
                chain += ", ";
                chain += right;
                chain += ")";
            } else {
                chain += " ";
                chain += op;
                chain += " ";
                chain += right;
            }
        }
        return Expr{std::move(chain), value};
    }

    Expr parseUnary() {
        NestingGuard guard(*this);
        for (const std::string_view op : {"++", "--", "+", "-", "!"}) {
            if (isPunct(op)) {
                const int line = next().line;
                countOperator();
                Expr operand = parseUnary();
                if (op == std::string_view("++") || op == std::string_view("--")) {
                    noteWritten(operand.glsl, line);
                }
                // Keep "- -x" from becoming the decrement "--x".
                const bool clash =
                    !operand.glsl.empty() && (operand.glsl[0] == '+' || operand.glsl[0] == '-');
                return Expr{std::string(op) + (clash ? " " : "") + operand.glsl,
                            foldUnary(op, operand.value)};
            }
        }
        return parsePostfix();
    }

    Expr parsePostfix() {
        Expr value = parsePrimary();
        for (int postfix = 0;; ++postfix) {
            if (postfix == kMaxPostfix && (isPunct(".") || isPunct("++") || isPunct("--"))) {
                fail("more than " + std::to_string(kMaxPostfix) +
                     " swizzles and ++ or -- after one operand are not supported");
            }
            if (accept(".")) {
                const Token& field = peek();
                if (field.kind != TokenKind::Identifier || !isSwizzle(field.text)) {
                    fail("bad swizzle ." +
                         (field.kind == TokenKind::Identifier ? field.text : describe(field)) +
                         " (up to four of xyzw or of rgba)");
                }
                countTerms(1);
                value = Expr{value.glsl + "." + next().text};
            } else if (isPunct("++") || isPunct("--")) {
                noteWritten(value.glsl, peek().line);
                countOperator();
                value = Expr{value.glsl + next().text};
            } else {
                return value;
            }
        }
    }

    Expr parsePrimary() {
        const Token& t = peek();
        if (++m_terms > kMaxTerms) {
            fail("an expression of more than " + std::to_string(kMaxTerms) +
                 " terms is not supported: split it into several statements");
        }
        switch (t.kind) {
            case TokenKind::IntLiteral:
                countTerms(1);
                return Expr{next().text, intLiteralValue(t.text)};
            case TokenKind::FloatLiteral:
                countTerms(1);
                return Expr{next().text, floatLiteralValue(t.text)};
            case TokenKind::Punct:
                if (accept("(")) {
                    Expr inner = parseAssignment();
                    expect(")", "to close the parenthesis");
                    return Expr{"(" + inner.glsl + ")", inner.value};
                }
                fail("expected an expression, found " + describe(t));
            case TokenKind::End:
                fail("expected an expression, found " + describe(t));
            case TokenKind::Identifier:
                break;
        }
        if (t.text == "true" || t.text == "false") {
            countTerms(1);
            return Expr{next().text};
        }
        if (isPunct("(", 1)) {
            next();
            return Expr{parseCall(t)};
        }
        if (findType(t.text) != nullptr) {
            failAt(t.line, "expected '(' after the type '" + t.text + "'");
        }
        return parseVariable(next());
    }

    Expr parseVariable(const Token& t) {
        if (isLocal(t.text)) {
            countTerms(1);
            readChain(local(t.text).depth);
            return Expr{glslName(t.text)};
        }
        const auto global = m_globals.find(t.text);
        if (global != m_globals.end()) {
            if (global->second.isFunction) {
                failAt(t.line, "function '" + t.text + "' used as a value");
            }
            // A constant's value is folded into its users: it adds no chain.
            countTerms(1);
            return Expr{glslName(t.text), global->second.value};
        }
        if (contains(kUnsupportedWords, t.text) || contains(kKeywords, t.text)) {
            failAt(t.line, "'" + t.text + "' is not supported here");
        }
        failAt(t.line, "unknown name '" + t.text + "'");
    }

    std::vector<std::string> parseArguments() {
        expect("(", "to begin the arguments");
        std::vector<std::string> args;
        if (!isPunct(")")) {
            do {
                args.push_back(parseAssignment().glsl);
            } while (accept(","));
        }
        expect(")", "after the arguments");
        return args;
    }

    void checkArity(const Token& name, size_t expected, size_t given) const {
        if (expected != given) {
            failAt(name.line, "'" + name.text + "' takes " + std::to_string(expected) +
                                  " argument" + (expected == 1 ? "" : "s") + ", not " +
                                  std::to_string(given));
        }
    }

    std::string parseCall(const Token& name) {
        if (const TypeName* type = findType(name.text)) {
            if (type->type == ValueType::Void || type->type == ValueType::SamplerRect) {
                failAt(name.line, "'" + name.text + "' has no constructor");
            }
            countOperator();
            const std::vector<std::string> args = parseArguments();
            if (args.empty()) {
                failAt(name.line, "the constructor '" + name.text + "' needs arguments");
            }
            return glslCall(glslType(type->type), args);
        }
        if (const Intrinsic* intrinsic = findIntrinsic(name.text)) {
            countOperator();
            std::vector<std::string> args = parseArguments();
            checkArity(name, intrinsic->arity, args.size());
            if (name.text == "saturate") {
                countTerms(kSaturateBounds.size());
                args.insert(args.end(), kSaturateBounds.begin(), kSaturateBounds.end());
            }
            return glslCall(functionFor(*intrinsic), args);
        }
        if (m_current != nullptr && name.text == m_current->name) {
            failAt(name.line, "recursive call of '" + name.text + "' is not supported");
        }
        if (isLocal(name.text)) {
            failAt(name.line, "'" + name.text + "' is a variable, not a function");
        }
        const auto global = m_globals.find(name.text);
        if (global == m_globals.end()) {
            failAt(name.line, "unknown function '" + name.text +
                                  "' (functions must be defined before they are called)");
        }
        if (!global->second.isFunction) {
            failAt(name.line, "'" + name.text + "' is a constant, not a function");
        }
        const size_t callee = global->second.index;
        const Function& f = m_functions[callee];
        // The call's value, and its out and inout arguments, need the
        // arguments and then the callee's own chain; the callee is inlined
        // here with all its terms.
        countTerms(1);
        countTerms(f.inlinedTerms);
        const ExpressionCost outer = m_expression;
        m_expression = {};
        const std::vector<std::string> args = parseArguments();
        const size_t arguments =
            addCost(m_expression.inputs, multiplyCost(m_expression.operators, m_repeats));
        m_expression = outer;
        readChain(addCost(arguments, multiplyCost(f.chain, m_repeats)));
        const std::vector<Param>& params = f.params;
        checkArity(name, params.size(), args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (params[i].qualifier == Qualifier::Out || params[i].qualifier == Qualifier::InOut) {
                noteWritten(args[i], name.line);
            }
        }
        if (m_current != nullptr) {
            m_current->callees.push_back(callee);
        }
        return glslCall(glslName(name.text), args);
    }

    // The GLSL function a call of the intrinsic becomes. A constant's value
    // must be a constant expression, which a call of the overloads is not;
    // there GLSL's own float forms serve.
    std::string_view functionFor(const Intrinsic& intrinsic) {
        if (intrinsic.overloads.empty() || m_inConstant) {
            return intrinsic.glsl;
        }
        m_overloadsUsed.insert(&intrinsic);
        return intrinsic.overloads;
    }

    // The function of a chain with `mods` operators '%'.
    std::string_view remainderFunction(size_t mods) {
        return mods == 0 ? std::string_view() : functionFor(remainderOperator());
    }

    // ---- the GLSL text ----

    std::string signature(const Function& f, bool isEntry) const {
        static const char* const kQualifiers[] = {"", "", "in ", "out ", "inout "};
        std::string s = std::string(glslType(f.returnType)) + " " + glslName(f.name) + "(";
        bool first = true;
        for (const Param& p : f.params) {
            if (isEntry && p.qualifier == Qualifier::Uniform) {
                continue;
            }
            s += (first ? "" : ", ") + std::string(kQualifiers[static_cast<int>(p.qualifier)]) +
                 std::string(glslType(p.type)) + " " + glslName(p.name);
            first = false;
        }
        return s + ")\n";
    }

    // Fails at the first constant or function of the program that brings
    // its cost past a limit, in the order they are compiled; the entry counts
    // twice, itself and inlined into main().
    ProgramCost checkCost(size_t entry, const std::vector<bool>& reached) const {
        ProgramCost cost;
        for (const Constant& c : m_constants) {
            if (c.functionsBefore > entry) {
                break;
            }
            cost.constantTerms = addCost(cost.constantTerms, c.terms);
            if (cost.constantTerms > kMaxConstantTerms) {
                failAt(c.line, "the file-level constants come to more than " +
                                   std::to_string(kMaxConstantTerms) +
                                   " terms here, and each program that includes them compiles "
                                   "them all: keep fewer constants");
            }
        }
        cost.inlinedTerms = cost.constantTerms;
        for (size_t i = 0; i <= entry; ++i) {
            if (reached[i]) {
                addFunctionCost(m_functions[i], cost);
            }
        }
        addFunctionCost(m_functions[entry], cost);
        return cost;
    }

    void addFunctionCost(const Function& f, ProgramCost& cost) const {
        cost.inlinedTerms = addCost(cost.inlinedTerms, f.inlinedTerms);
        cost.longestChain = std::max(cost.longestChain, f.chain);
        if (cost.inlinedTerms > kMaxInlinedTerms) {
            failAt(f.line, "'" + f.name + "' brings the program to more than " +
                               std::to_string(kMaxInlinedTerms) +
                               " terms with every call inlined and every loop run, more than "
                               "the GLSL compiler can build or a pass should run: call fewer "
                               "functions, or fewer times, or loop fewer times");
        }
        if (f.chain > kMaxDependencyChain) {
            failAt(f.line, "'" + f.name + "' computes a chain of more than " +
                               std::to_string(kMaxDependencyChain) +
                               " operations each needing the one before (calls and loops "
                               "included), more than the GLSL compiler can build: split the "
                               "work into passes");
        }
    }

    std::string emit(std::vector<UniformParam>& uniforms, ProgramCost& cost) const {
        const auto found = m_globals.find(std::string(m_entry));
        if (found == m_globals.end() || !found->second.isFunction) {
            throw TranslationError{
                0, "the entry '" + std::string(m_entry) + "' is not a function of the file"};
        }
        const size_t entry = found->second.index;
        const Function& f = m_functions[entry];

        std::vector<bool> reached(entry + 1, false);
        std::vector<size_t> pending{entry};
        while (!pending.empty()) {
            const size_t i = pending.back();
            pending.pop_back();
            if (!reached[i]) {
                reached[i] = true;
                pending.insert(pending.end(), m_functions[i].callees.begin(),
                               m_functions[i].callees.end());
            }
        }

        const std::string mainFunction = entryMain(f, m_stage, uniforms);
        std::string glsl(kGlslHeader);
        for (const Intrinsic* intrinsic : m_overloadsUsed) {
            glsl += intOverloads(*intrinsic);
        }
        // Only constants above the entry can be used by what is emitted, and
        // a later one may share a name with a uniform parameter.
        for (const Constant& c : m_constants) {
            if (c.functionsBefore <= entry) {
                glsl += c.glsl;
            }
        }
        glsl += directive(f.line);
        for (const UniformParam& u : uniforms) {
            glsl += "uniform " + std::string(glslType(u.type)) + " " + u.glslName + ";\n";
        }
        for (size_t i = 0; i <= entry; ++i) {
            if (reached[i]) {
                glsl += directive(m_functions[i].line) + signature(m_functions[i], i == entry) +
                        m_functions[i].body;
            }
        }
        glsl += directive(f.line) + mainFunction;
        if (glsl.size() > kMaxGlslBytes) {
            failAt(0, "the translated program is larger than " + std::to_string(kMaxGlslBytes) +
                          " bytes");
        }
        cost = checkCost(entry, reached);
        return glsl;
    }

    const std::vector<Token>& m_tokens;
    const LineMap& m_lines;
    std::string_view m_entry;
    Stage m_stage;
    size_t m_pos = 0;
    int m_nesting = 0;
    int m_terms = 0;  // of the expression being parsed, against kMaxTerms
    // The cost of what is being read (program_cost.h): the terms of the
    // function or constant, the iterations of the loops around, the chain of
    // its conditions so far and its longest chain, the operators and inputs
    // of the expression and the locals it writes.
    struct ExpressionCost {
        size_t inputs = 0;
        size_t operators = 0;
    };
    size_t m_work = 0;
    size_t m_repeats = 1;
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

}  // namespace

Translation translate(std::string_view source, std::string_view entry, Stage stage,
                      const IncludeResolver& includes) {
    const LexResult lexed = tokenize(source, includes);
    if (!lexed.ok) {
        Translation failed;
        failed.log = lexed.log;
        return failed;
    }
    Translation result = Translator(lexed.tokens, lexed.lines, entry, stage).run();
    if (result.ok) {
        result.files = lexed.lines.files;
    }
    return result;
}

}  // namespace cgrt
