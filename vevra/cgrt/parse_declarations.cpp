// Declarations: the file-level constants and functions with their
// parameters and semantics, and the declarations of locals; see parser.h.
#include "vevra/cgrt/parser.h"

namespace cgrt {

// Reads one item of the file per call. 'const', with or without 'static' before it, leads to
// parseConstants; a type and a name followed by '(' lead to parseFunction. The type and the name
// are consumed before that last choice, so parseFunction is handed both and starts at the
// parenthesis.
void Parser::parseTopLevel() {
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

// A whole comma list becomes one GLSL declaration and one Constant entry. The names of the list
// therefore share the index m_constants.size(), the place that entry takes when it is pushed after
// the ';'. Names enter m_globals one by one, so in 'const float a = 1.0, b = a * 2.0;' the value
// of b is folded from that of a.
void Parser::parseConstants() {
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
        // While this is set, functionFor picks an intrinsic's plain GLSL name instead of its
        // overloads.
        m_inConstant = true;
        const Expr value = parseExpression();
        m_inConstant = false;
        glsl += glslName(name.text) + " = " + value.glsl;
        // asDeclared only tells int from not int and would treat another type as a float, so such
        // a constant is stored without a value.
        const bool numeric = type.type == ValueType::Int || type.type == ValueType::Float;
        m_globals[name.text] =
            Global{false, m_constants.size(), name.line,
                   numeric ? asDeclared(type.type == ValueType::Int, value.value) : std::nullopt};
        if (!accept(",")) {
            break;
        }
        glsl += ", ";
    }
    expect(";", "after the constant");
    m_constants.push_back(Constant{glsl + ";\n", m_functions.size(), line, m_work});
}

// The name enters m_globals with the index the function will have, but the function is pushed only
// after its body. Until then the index refers to no element, and parseCall must catch a recursive
// call by comparing with m_current before it looks the index up. The cost counters start afresh
// here, so they describe this function alone.
void Parser::parseFunction(ValueType returnType, const Token& name) {
    Function f{name.text, name.line, returnType, Semantic::None, {}, {}, {}};
    m_globals[name.text] = Global{true, m_functions.size(), name.line, std::nullopt};
    m_current = &f;
    m_work = 0;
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
    // The body is read without parseBlock, so its outermost locals share the scope opened for the
    // parameters.
    parseStatementsUntilBrace(f.body, 1);
    f.body += "}\n";
    // parseCall has already added the terms of each callee, so this total covers calls at every
    // depth.
    f.inlinedTerms = m_work;
    f.chain = m_longest;

    closeScope();
    // m_current points at the local f, so it is cleared before f is moved away.
    m_current = nullptr;
    m_functions.push_back(std::move(f));
}

// At most one qualifier is read, and a type must follow it. The parameter is declared as a local
// here, which is why parseFunction opens the scope before the parameter list.
Param Parser::parseParam() {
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

Semantic Parser::parseSemantic() {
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

// Decides by lookahead and consumes nothing. A type name followed by '(' is a constructor call and
// so an expression: 'float(x)' gives false, 'float x' gives true. Two identifiers in a row whose
// first is not a type are reported at once, for a clearer message than a failed expression would
// give.
bool Parser::startsDeclaration() const {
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

// Returns the GLSL text together with each name and its known value, which parseLoopStart needs
// for the counter. Terms are counted for the type, each name, each '=' and the initialisers:
// 'float a, b = 2.0' comes to 1 + 1 + 1 + 1 + 1 = 5.
Declaration Parser::parseDeclaration() {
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
        // Without an initialiser the variable still depends on the conditions read so far in the
        // function.
        size_t chain = m_condition;
        if (accept("=")) {
            const Expr init = parseExpression();
            declaration.glsl += " = " + init.glsl;
            // The '=' is an operation of the chain, as an assignment's.
            countTerms(1);
            chain = addCost(init.chain, 1);
            m_longest = std::max(m_longest, chain);
            value = asDeclared(type.type == ValueType::Int, init.value);
        } else if (readOnly) {
            failAt(name.line, "constant '" + name.text + "' needs a value");
        }
        // The name is declared after its initialiser has been read, and before local() is asked
        // for it, so that the depth lands on the new variable and not on an outer one of the same
        // name.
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

}  // namespace cgrt
