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

#include "vevra/cgrt/cost_bound.h"
#include "vevra/cgrt/entry_main.h"
#include "vevra/cgrt/int_intrinsics.h"
#include "vevra/cgrt/lexer.h"
#include "vevra/cgrt/parsed_function.h"

namespace cgrt {
namespace {

struct TypeName {
    std::string_view cg;
    ValueType type;
};

// A type outside this table cannot be declared or constructed. findType() hands out pointers into
// it, and parseNewName() refuses its words as names.
constexpr TypeName kTypes[] = {
    {"void", ValueType::Void},     {"bool", ValueType::Bool},
    {"int", ValueType::Int},       {"float", ValueType::Float},
    {"float2", ValueType::Float2}, {"float3", ValueType::Float3},
    {"float4", ValueType::Float4}, {"samplerRECT", ValueType::SamplerRect},
};

// Refused as names by parseNewName(). The parse functions recognise the words they handle before
// parseVariable() turns the remaining ones down.
constexpr std::string_view kKeywords[] = {"uniform", "in",    "out",      "inout", "static",
                                          "const",   "if",    "else",     "for",   "while",
                                          "return",  "break", "continue", "true",  "false"};

// Words of the full language that this subset leaves out; naming them gives
// a clearer message than "unknown name".
constexpr std::string_view kUnsupportedWords[] = {"struct", "typedef", "discard", "do",
                                                  "switch", "case",    "default", "goto"};
// Compared as prefixes, so "half4", "float2x2" and "sampler2D" are all reported as unsupported
// types. The types that are supported have been found in kTypes before this list is consulted.
constexpr std::string_view kUnsupportedTypePrefixes[] = {"half", "fixed",   "float", "int",
                                                         "bool", "sampler", "double"};

// Binary operators by precedence, loosest first; each level is left-associative.
const std::vector<std::vector<std::string_view>> kBinaryLevels = {
    {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};

// The lexer has already joined "+=" into one token and whole tokens are compared, so the order
// here does not matter.
constexpr std::string_view kAssignments[] = {"=", "+=", "-=", "*=", "/="};

// GLSL wants #version before everything but comments and blanks, and #extension before the first
// declaration, so emit() starts with this text. The extension supplies sampler2DRect and
// texture2DRect.
constexpr std::string_view kGlslHeader =
    "#version 120\n#extension GL_ARB_texture_rectangle : require\n";

// One entry holds a whole declaration, which may define several names, as in `const float a = 1.0,
// b = 2.0;`.
struct Constant {
    std::string glsl;        // the whole GLSL declaration
    size_t functionsBefore;  // number of functions defined above it
};

struct Global {
    bool isFunction;
    size_t index;  // into m_functions, for a function
    // A line of the translation, which LineMap turns into a file and line when a second definition
    // is reported.
    int line;
};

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

// The End token's text is already a phrase and is left without quotes: found 'x', but found end of
// file.
std::string describe(const Token& token) {
    return token.kind == TokenKind::End ? token.text : "'" + token.text + "'";
}

// All letters must come from one set: "xxyy" and "bgr" pass, "xg" and "xyzwx" do not. Whether the
// vector has that many components is left to the GLSL compiler.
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
    // The tokens and the line map are kept by reference and must outlive the translator. The list
    // must end with an End token, which peek() and next() rely on.
    Translator(const std::vector<Token>& tokens, const LineMap& lines, std::string_view entry,
               Stage stage)
        : m_tokens(tokens), m_lines(lines), m_entry(entry), m_stage(stage) {}

    Translation run() {
        Translation result;
        try {
            while (peek().kind != TokenKind::End) {
                parseTopLevel();
            }
            // Runs once the whole file is parsed, so an error after the entry still fails the
            // translation. emit() fills the uniforms as well as returning the text.
            result.glsl = emit(result.uniforms);
            if (result.glsl.size() > kMaxGlslBytes) {
                throw TranslationError{0, "the translated program is larger than " +
                                              std::to_string(kMaxGlslBytes) + " bytes"};
            }
            result.ok = true;
        } catch (const TranslationError& e) {
            // The error may come after emit() has filled the uniforms, so both outputs are
            // emptied. A line of 0 means the message concerns no line and goes out without one.
            result.glsl.clear();
            result.uniforms.clear();
            result.log = e.line > 0 ? m_lines.describe(e.line) + ": " + e.message : e.message;
        }
        return result;
    }

  private:
    // Counts the nesting of the recursive parse functions and stops input
    // that nests deeper than kMaxNesting.
    class NestingGuard {
      public:
        // One parenthesis costs three levels, for parseAssignment, parseConditional and
        // parseUnary, and a nested block costs two, for parseStatement and parseBlock. When this
        // throws, the destructor does not run and the count stays raised, which does no harm
        // because the error ends the translation.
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
        // Looking past the end gives the End token again, so callers may look ahead without a
        // bounds check.
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }

    // The End token is returned but not consumed. The reference points into the token list, so it
    // stays valid while parsing goes on.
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
            // Tested before the prefixes, so that a word such as 'struct' is not called a type.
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
        // Types and intrinsics are looked up before the file's own names in parseCall(), so a
        // function named `dot` could never be called; such names are refused here.
        if (findType(t.text) != nullptr || findIntrinsic(t.text) != nullptr ||
            contains(kKeywords, t.text) || contains(kUnsupportedWords, t.text)) {
            fail("'" + t.text + "' is a reserved word and cannot be used as a name");
        }
        if (t.text.find("__") != std::string::npos) {
            fail("names containing '__' are reserved");
        }
        // A local may not hide a constant or a function defined earlier. The other way round is
        // possible: a constant may take the name of a parameter of a function above it, whose
        // scope is closed by then.
        const auto global = m_globals.find(t.text);
        if (global != m_globals.end()) {
            fail("'" + t.text + "' is already defined at " + m_lines.describe(global->second.line));
        }
        // Only the innermost scope counts, so an inner block may declare a name again. At file
        // level no scope is open and this test is skipped.
        if (!m_scopes.empty() && m_scopes.back().count(t.text) != 0) {
            fail("'" + t.text + "' is already declared in this scope");
        }
        return next();
    }

    void openScope() { m_scopes.emplace_back(); }

    // Takes back exactly what declareLocal() added for this scope. A name is in the set once and
    // was pushed once, so one pop restores the outer declaration, or removes the name when there
    // was none.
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

    // Needs an open scope and a name that parseNewName() has accepted: a second push for the same
    // scope would outlive closeScope().
    void declareLocal(const std::string& name, bool readOnly = false) {
        m_scopes.back().insert(name);
        m_locals[name].push_back(readOnly);
    }

    bool isLocal(const std::string& name) const { return m_locals.count(name) != 0; }

    // A `const` local is a plain variable in the GLSL text, since GLSL 1.20
    // wants a constant expression to initialise a const and the language
    // takes any value; so the translator keeps it read-only itself. Whatever
    // GLSL can write to is a variable with swizzles, maybe in parentheses:
    // its name is the first word of its text.
    void checkWritable(const std::string& glsl, int line) const {
        // For "(cg_v).xy" the word starts after the '(' and ends at the ')', which gives cg_v and
        // so the name v. Text that begins with a literal or a built-in gives no name of the file,
        // and is left to the GLSL compiler.
        const size_t start = glsl.find_first_not_of("( ");
        if (start == std::string::npos) {
            return;
        }
        const size_t end = glsl.find_first_of(" ().", start);
        const std::string name(nameOfGlsl(std::string_view(glsl).substr(start, end - start)));
        const auto local = m_locals.find(name);
        // The innermost declaration decides: a plain `n` in a block hides a `const n` outside and
        // may be written. Among the globals the constants are read-only; functions are passed over
        // here.
        const bool readOnly = local != m_locals.end()
                                  ? local->second.back()
                                  : m_globals.count(name) != 0 && !m_globals.at(name).isFunction;
        if (readOnly) {
            failAt(line, "'" + name + "' is a constant and cannot be changed");
        }
    }

    std::string directive(int line) const {
        const LineMap::Place place = m_lines.locate(line);
        return lineDirective(place.line, place.file);
    }

    // ---- top level ----

    void parseTopLevel() {
        // 'static' has no effect on the output; 'const' alone is accepted in the same way.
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
        // The name is read before it is known whether a function follows, so that a file-level
        // variable gets the message below, on the line of its name.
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
        for (;;) {
            const Token& name = parseNewName("the name of the constant");
            if (!isPunct("=")) {
                fail("constant '" + name.text + "' needs a value");
            }
            next();
            // While this is set, functionFor() picks GLSL's own functions, as the overloads would
            // not make a constant expression.
            m_inConstant = true;
            glsl += glslName(name.text) + " = " + parseExpression();
            m_inConstant = false;
            // The name is entered after its value has been parsed, so a constant cannot use
            // itself, while later ones in the same declaration can use it.
            m_globals[name.text] = Global{false, m_constants.size(), name.line};
            if (!accept(",")) {
                break;
            }
            glsl += ", ";
        }
        expect(";", "after the constant");
        // The number of functions completed so far places the constant among them, and emit()
        // compares it with the entry's index.
        m_constants.push_back(Constant{glsl + ";\n", m_functions.size()});
    }

    void parseFunction(ValueType returnType, const Token& name) {
        Function f{name.text, name.line, returnType, Semantic::None, {}, {}, {}};
        // The function is known by name before its body is parsed, but joins m_functions only at
        // the end. Until then the index points one past the last element, and the recursion test
        // in parseCall() keeps it from being used.
        m_globals[name.text] = Global{true, m_functions.size(), name.line};
        m_current = &f;
        // The parameters and the outermost statements of the body share this scope, so a local
        // there cannot take the name of a parameter.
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
        // The opening brace is already consumed and no scope is opened here, which keeps the body
        // in the scope of the parameters.
        parseStatementsUntilBrace(f.body, 1);
        f.body += "}\n";

        closeScope();
        // Cleared before f is moved away, so that m_current does not point at an emptied function
        // and constants that follow are parsed with no current function.
        m_current = nullptr;
        m_functions.push_back(std::move(f));
    }

    Param parseParam() {
        // The line is taken before the qualifier is read, so messages about the parameter name the
        // line it starts on.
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
        // Uniform parameters too are locals to the translator, although those of the entry are
        // left out of its GLSL signature.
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
        // fail() throws, so no value has to be returned after it. Semantics are matched in
        // capitals only.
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
        // parseStatement() counts a level of its own on the way here; this one also covers a block
        // reached straight from parseSubStatement().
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
        // The scope matches the braces written around the statement, so a name declared by `if (c)
        // int n = 1;` is unknown after it.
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
        // A block returns before this, since its statements write directives of their own. "#line"
        // must begin a line, so each branch below ends its text with a newline. An expression is
        // written on one line, so a message about a statement spread over several lines names its
        // first.
        out += directive(t.line);
        indentTo(out, indent);
        if (accept(";")) {
            out += ";\n";
        } else if (isWord("if")) {
            next();
            expect("(", "after 'if'");
            // The expression consumes the tokens up to the ')', which is checked next. The text
            // already carries its own ')'.
            out += "if (" + parseExpression() + ")\n";
            expect(")", "after the condition");
            parseSubStatement(out, indent);
            if (isWord("else")) {
                next();
                indentTo(out, indent);
                out += "else\n";
                parseSubStatement(out, indent);
            }
        } else if (isWord("for")) {
            next();
            parseFor(out, indent);
        } else if (isWord("while")) {
            next();
            expect("(", "after 'while'");
            out += "while (" + parseExpression() + ")\n";
            expect(")", "after the condition");
            parseSubStatement(out, indent);
        } else if (isWord("return")) {
            next();
            // An empty string stands for a bare `return;`, as a parsed expression has at least one
            // character. The braces written for a float keep cgrt_return to its own block, so
            // several returns do not declare it twice, and it cannot meet a name of the file,
            // since those begin with "cg_" or "cgu".
            const std::string value = isPunct(";") ? std::string() : parseExpression();
            expect(";", "after the return statement");
            if (value.empty()) {
                out += "return;\n";
            } else if (m_current->returnType == ValueType::Float) {
                // GLSL 1.20 converts an int to a float in an initialiser
                // but not in a return.
                out += "{ float cgrt_return = " + value + "; return cgrt_return; }\n";
            } else {
                out += "return " + value + ";\n";
            }
        } else if (isWord("break") || isWord("continue")) {
            out += next().text;
            expect(";", "after '" + t.text + "'");
            out += ";\n";
        } else if (startsDeclaration()) {
            out += parseDeclaration();
            expect(";", "after the declaration");
            out += ";\n";
        } else {
            out += parseExpression();
            expect(";", "after the expression");
            out += ";\n";
        }
    }

    void parseFor(std::string& out, int indent) {
        expect("(", "after 'for'");
        // Opened before the header, so that a counter declared there is visible in the condition,
        // the step and the body, and gone after the loop.
        openScope();
        std::string header = "for (";
        // Each of the three parts may be empty, as in `for (;;)`. Each is parsed as an expression
        // of its own, so the count of terms starts afresh for each.
        if (!isPunct(";")) {
            header += startsDeclaration() ? parseDeclaration() : parseExpression();
        }
        expect(";", "after the initialisation of 'for'");
        header += "; ";
        if (!isPunct(";")) {
            header += parseExpression();
        }
        expect(";", "after the condition of 'for'");
        header += "; ";
        if (!isPunct(")")) {
            header += parseExpression();
        }
        expect(")", "after the step of 'for'");
        out += header + ")\n";
        parseSubStatement(out, indent);
        closeScope();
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
            // A type followed by '(' is a constructor call, so `float3(a, b, c).x;` is parsed as
            // an expression.
            return !isPunct("(", 1);
        }
        if (peek(1).kind == TokenKind::Identifier) {
            // Stops the translation instead of returning: `half x` is reported as an unsupported
            // type, not as an unknown name followed by a missing ';'.
            failNotAType(t);
        }
        return false;
    }

    std::string parseDeclaration() {
        // 'const' is not written to the GLSL text; it lives on only in the flag given to
        // declareLocal().
        const bool readOnly = isWord("const");
        if (readOnly) {
            next();
        }
        const int line = peek().line;
        const TypeName& type = parseType("a type");
        if (type.type == ValueType::Void || type.type == ValueType::SamplerRect) {
            failAt(line, "a local variable cannot be of type '" + std::string(type.cg) + "'");
        }
        std::string glsl = std::string(glslType(type.type)) + " ";
        for (;;) {
            const Token& name = parseNewName("a variable name");
            glsl += glslName(name.text);
            if (accept("=")) {
                glsl += " = " + parseExpression();
            } else if (readOnly) {
                failAt(name.line, "constant '" + name.text + "' needs a value");
            }
            // Declared after the initialiser, so in `int n = n + 1;` the right-hand n is that of
            // an outer scope, or an unknown name when there is none.
            declareLocal(name.text, readOnly);
            if (!accept(",")) {
                break;
            }
            glsl += ", ";
        }
        return glsl;
    }

    // ---- expressions ----

    // A whole expression: of a statement, a condition, a step of 'for' or an
    // initialiser. It has no comma operator, so it is an assignment; its
    // terms are counted from here.
    std::string parseExpression() {
        // Parentheses, arguments and the parts of ?: go through parseAssignment() and do not reset
        // this, so the limit in parsePrimary() holds for the expression as a whole.
        m_terms = 0;
        return parseAssignment();
    }

    std::string parseAssignment() {
        NestingGuard guard(*this);
        std::string left = parseConditional();
        for (const std::string_view op : kAssignments) {
            if (isPunct(op)) {
                checkWritable(left, peek().line);
                next();
                // The right side calls this function again, so `a = b = c` groups to the right as
                // in GLSL and needs no parentheses in the text. Each further assignment costs
                // nesting levels.
                return left + " " + std::string(op) + " " + parseAssignment();
            }
        }
        return left;
    }

    std::string parseConditional() {
        NestingGuard guard(*this);
        std::string condition = parseBinary(0);
        if (!accept("?")) {
            return condition;
        }
        std::string whenTrue = parseAssignment();
        expect(":", "in the conditional expression");
        // The last part calls this function again, so `a ? b : c ? d : e` nests to the right and
        // each link costs a nesting level.
        return condition + " ? " + whenTrue + " : " + parseConditional();
    }

    // One level of a chain of binary operators. GLSL has no '%' on floats, and
    // mod(), its floored remainder, wraps all that stands before it; so the
    // chain is read to its end first and then written once, and a chain costs
    // its length, not its length squared.
    std::string parseBinary(size_t level) {
        // Level 0 is "||" and level 5 holds "*", "/" and "%"; level 6 is past the table and leads
        // to the operands. Each level reads its operands from the next tighter one.
        if (level == kBinaryLevels.size()) {
            return parseUnary();
        }
        std::string first = parseBinary(level + 1);
        std::vector<std::pair<std::string_view, std::string>> rest;
        size_t mods = 0;
        size_t length = first.size();
        for (;;) {
            // Operators of one level are gathered in a loop rather than by recursion, so a long
            // sum does not use up nesting levels.
            const auto& ops = kBinaryLevels[level];
            const auto op = std::find_if(ops.begin(), ops.end(),
                                         [this](std::string_view o) { return isPunct(o); });
            if (op == ops.end()) {
                break;
            }
            next();
            rest.emplace_back(*op, parseBinary(level + 1));
            mods += *op == "%" ? 1 : 0;
            // Each operator adds its length and two more: two spaces, or for "%" the ", " and ")"
            // that replace it, which makes three characters either way.
            length += rest.back().second.size() + op->size() + 2;
        }
        if (rest.empty()) {
            return first;
        }
        const std::string_view mod = remainderFunction(mods);
        std::string chain;
        // For `a % b` this is 4 + 4 + 3 for the operands and the separators plus 9 for
        // "cgrt_mod(", which makes 20, the length of "cgrt_mod(cg_a, cg_b)".
        chain.reserve(length + (mod.size() + 1) * mods);
        // All the calls open at the front, and each "%" closes one after its right operand. `a * b
        // % c` becomes cgrt_mod(cg_a * cg_b, cg_c), `a % b % c` nests two calls, and in `a % b *
        // c` the product follows the closed call.
        for (size_t i = 0; i < mods; ++i) {
            chain += mod;
            chain += "(";
        }
        chain += first;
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
        return chain;
    }

    std::string parseUnary() {
        NestingGuard guard(*this);
        for (const std::string_view op : {"++", "--", "+", "-", "!"}) {
            if (isPunct(op)) {
                const int line = next().line;
                std::string operand = parseUnary();
                if (op == std::string_view("++") || op == std::string_view("--")) {
                    // Checked after the operand is read, since its text is needed, but reported on
                    // the line of the operator.
                    checkWritable(operand, line);
                }
                // Keep "- -x" from becoming the decrement "--x".
                const bool clash = !operand.empty() && (operand[0] == '+' || operand[0] == '-');
                return std::string(op) + (clash ? " " : "") + operand;
            }
        }
        return parsePostfix();
    }

    std::string parsePostfix() {
        std::string value = parsePrimary();
        for (int postfix = 0;; ++postfix) {
            // Postfixes are read in a loop that the nesting limit does not see, so they have a
            // limit of their own. Exactly kMaxPostfix are allowed; the error comes when one more
            // follows.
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
                value += "." + next().text;
            } else if (isPunct("++") || isPunct("--")) {
                checkWritable(value, peek().line);
                value += next().text;
            } else {
                return value;
            }
        }
    }

    std::string parsePrimary() {
        const Token& t = peek();
        // Counts each operand, a parenthesis included: `(a + b)` makes three terms, one for the
        // parenthesis and two for the names.
        if (++m_terms > kMaxTerms) {
            fail("an expression of more than " + std::to_string(kMaxTerms) +
                 " terms is not supported: split it into several statements");
        }
        switch (t.kind) {
            case TokenKind::IntLiteral:
            case TokenKind::FloatLiteral:
                return next().text;
            case TokenKind::Punct:
                if (accept("(")) {
                    std::string inner = parseAssignment();
                    expect(")", "to close the parenthesis");
                    return "(" + inner + ")";
                }
                // fail() throws, so control does not run on into the next case.
                fail("expected an expression, found " + describe(t));
            case TokenKind::End:
                fail("expected an expression, found " + describe(t));
            case TokenKind::Identifier:
                break;
        }
        // These are keywords, which parseVariable() would refuse, so they are taken out first.
        if (t.text == "true" || t.text == "false") {
            return next().text;
        }
        // An identifier followed by '(' is a call, be it of a type, an intrinsic or a function.
        // parseCall() expects the name to be consumed and the '(' to be next.
        if (isPunct("(", 1)) {
            next();
            return parseCall(t);
        }
        if (findType(t.text) != nullptr) {
            failAt(t.line, "expected '(' after the type '" + t.text + "'");
        }
        return parseVariable(next());
    }

    std::string parseVariable(const Token& t) {
        if (isLocal(t.text)) {
            return glslName(t.text);
        }
        const auto global = m_globals.find(t.text);
        // Functions are known by name only to be called; there are no function values, so a
        // function name without '(' is an error here.
        if (global != m_globals.end()) {
            if (global->second.isFunction) {
                failAt(t.line, "function '" + t.text + "' used as a value");
            }
            return glslName(t.text);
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
                // Arguments are assignments, not whole expressions, so the commas between them are
                // left to this loop and their terms count towards the enclosing expression.
                args.push_back(parseAssignment());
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
            const std::vector<std::string> args = parseArguments();
            if (args.empty()) {
                failAt(name.line, "the constructor '" + name.text + "' needs arguments");
            }
            return glslCall(glslType(type->type), args);
        }
        if (const Intrinsic* intrinsic = findIntrinsic(name.text)) {
            std::vector<std::string> args = parseArguments();
            checkArity(name, intrinsic->arity, args.size());
            // The table gives saturate one argument and GLSL's clamp as its target. The bounds are
            // added after the arity check, so saturate(x) becomes clamp(cg_x, 0.0, 1.0).
            if (name.text == "saturate") {
                args.push_back("0.0");
                args.push_back("1.0");
            }
            return glslCall(functionFor(*intrinsic), args);
        }
        // Must come before the lookup in m_functions below, because the function being parsed is
        // not in that list yet. As calls go only to completed functions, recursion through others
        // cannot arise either.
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
        const std::vector<std::string> args = parseArguments();
        const size_t callee = global->second.index;
        const std::vector<Param>& params = m_functions[callee].params;
        checkArity(name, params.size(), args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (params[i].qualifier == Qualifier::Out || params[i].qualifier == Qualifier::InOut) {
                // An out or inout argument is written by the callee. GLSL sees a `const` local as
                // a plain variable and would accept it, so the check is made here.
                checkWritable(args[i], name.line);
            }
        }
        if (m_current != nullptr) {
            // A function called twice is listed twice; emit() tolerates that. A constant's value
            // is parsed with no current function, hence the null test.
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
        // This marks the overloads for emit(), so the function is to be called only for a call
        // that is really written. As a set it lists each intrinsic once, and its definitions are
        // emitted once.
        m_overloadsUsed.insert(&intrinsic);
        return intrinsic.overloads;
    }

    // The function of a chain with `mods` operators '%'.
    std::string_view remainderFunction(size_t mods) {
        // Without a '%' in the chain nothing is marked as used, which keeps the mod overloads out
        // of programs that do not need them.
        return mods == 0 ? std::string_view() : functionFor(remainderOperator());
    }

    // ---- the GLSL text ----

    std::string signature(const Function& f, bool isEntry) const {
        // In the order of the enum Qualifier, whose value is the index; the two must change
        // together. A uniform parameter of a function other than the entry is written as a plain
        // one.
        static const char* const kQualifiers[] = {"", "", "in ", "out ", "inout "};
        std::string s = std::string(glslType(f.returnType)) + " " + glslName(f.name) + "(";
        bool first = true;
        for (const Param& p : f.params) {
            // These become file-level uniforms, declared by emit() before the functions. No
            // emitted function calls the entry, since calls go to earlier functions only, so the
            // shorter signature does not upset a call.
            if (isEntry && p.qualifier == Qualifier::Uniform) {
                continue;
            }
            s += (first ? "" : ", ") + std::string(kQualifiers[static_cast<int>(p.qualifier)]) +
                 std::string(glslType(p.type)) + " " + glslName(p.name);
            first = false;
        }
        return s + ")\n";
    }

    std::string emit(std::vector<UniformParam>& uniforms) const {
        const auto found = m_globals.find(std::string(m_entry));
        if (found == m_globals.end() || !found->second.isFunction) {
            throw TranslationError{
                0, "the entry '" + std::string(m_entry) + "' is not a function of the file"};
        }
        const size_t entry = found->second.index;
        const Function& f = m_functions[entry];

        // Functions call only earlier ones, so nothing reached from the entry has a higher index,
        // and entry + 1 flags are enough.
        std::vector<bool> reached(entry + 1, false);
        std::vector<size_t> pending{entry};
        while (!pending.empty()) {
            const size_t i = pending.back();
            pending.pop_back();
            // A function can wait in `pending` more than once, through several callers or repeated
            // calls; its callees are added only the first time.
            if (!reached[i]) {
                reached[i] = true;
                pending.insert(pending.end(), m_functions[i].callees.begin(),
                               m_functions[i].callees.end());
            }
        }

        // Called before any text is put together because it fills `uniforms`, which the loop below
        // declares; its own text goes last.
        const std::string mainFunction = entryMain(f, m_stage, uniforms);
        std::string glsl(kGlslHeader);
        for (const Intrinsic* intrinsic : m_overloadsUsed) {
            glsl += intOverloads(*intrinsic);
        }
        // Only constants above the entry can be used by what is emitted, and
        // a later one may share a name with a uniform parameter.
        for (const Constant& c : m_constants) {
            // With the entry at index 2, a constant written just above it has functionsBefore 2
            // and is kept; one written after it has 3 and is left out.
            if (c.functionsBefore <= entry) {
                glsl += c.glsl;
            }
        }
        glsl += directive(f.line);
        for (const UniformParam& u : uniforms) {
            glsl += "uniform " + std::string(glslType(u.type)) + " " + u.glslName + ";\n";
        }
        // Walks in the order of the file, not in the order of the search, so that each function is
        // defined before the functions that call it, as GLSL requires.
        for (size_t i = 0; i <= entry; ++i) {
            if (reached[i]) {
                glsl += directive(m_functions[i].line) + signature(m_functions[i], i == entry) +
                        m_functions[i].body;
            }
        }
        // main() has no source line of its own, so messages about it are given the line of the
        // entry.
        return glsl + directive(f.line) + mainFunction;
    }

    const std::vector<Token>& m_tokens;
    const LineMap& m_lines;
    std::string_view m_entry;
    Stage m_stage;
    size_t m_pos = 0;
    int m_nesting = 0;
    int m_terms = 0;  // of the expression being parsed
    std::map<std::string, Global> m_globals;
    // In the order of definition and only ever added to, so the indices kept in Global and in the
    // callees stay valid.
    std::vector<Function> m_functions;
    std::vector<Constant> m_constants;
    // Holds the names each open scope declares, so that closeScope() knows what to remove from
    // m_locals, which serves the lookups.
    std::vector<std::unordered_set<std::string>> m_scopes;  // innermost last
    // Per name, whether each scope declaring it made it read-only, innermost last.
    std::unordered_map<std::string, std::vector<bool>> m_locals;
    // Points to a local of parseFunction() and is null outside a function.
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
    // The translator refers to `lexed`, which lives until this function returns.
    Translation result = Translator(lexed.tokens, lexed.lines, entry, stage).run();
    if (result.ok) {
        result.files = lexed.lines.files;
        // Measured on the finished GLSL text, so only a successful translation gets here. A
        // non-empty answer counts as an error although the translation itself went well.
        result.log = costExcess(result.glsl, result.files);
    }
    // Covers both a failed parse and an excess of cost. A fresh Translation is returned, so no
    // GLSL text, uniforms or file names go out along with an error.
    if (!result.log.empty()) {
        Translation failed;
        failed.log = result.log;
        return failed;
    }
    return result;
}

}  // namespace cgrt
