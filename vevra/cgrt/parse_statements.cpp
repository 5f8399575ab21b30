// Statements, blocks, and loops that count; see parser.h.
#include "vevra/cgrt/parser.h"

#include <optional>

#include "vevra/cgrt/loop_count.h"

namespace cgrt {
namespace {

// The terms that the float form of a return ("{ float cgrt_return = value;
// return cgrt_return; }") has beyond those of "return value;".
constexpr size_t kFloatReturnTerms = 4;

}  // namespace

// Expects the '{' to be consumed already and consumes the matching '}'. The test for End is what
// stops the loop on an unclosed block, as no token follows that one.
void Parser::parseStatementsUntilBrace(std::string& out, int indent) {
    while (!accept("}")) {
        if (peek().kind == TokenKind::End) {
            fail("expected '}' before the end of file");
        }
        parseStatement(out, indent);
    }
}

// A single statement without braces is given braces and a scope of its own in the output, so a
// variable declared there ends with it. Only a braced block takes a NestingGuard here, held until
// the block is closed; a bare statement takes its own in parseStatement.
void Parser::parseBlock(std::string& out, int indent) {
    std::optional<NestingGuard> guard;
    const bool braced = isPunct("{");
    if (braced) {
        guard.emplace(*this);
        next();
    }
    openScope();
    indentTo(out, indent);
    out += "{\n";
    if (braced) {
        parseStatementsUntilBrace(out, indent + 1);
    } else {
        parseStatement(out, indent + 1);
    }
    indentTo(out, indent);
    out += "}\n";
    closeScope();
}

// Appends one statement to out. A block gets no line directive, since the statements inside bring
// theirs. The keywords must be tested before startsDeclaration, which would report 'return x' as
// an unknown type followed by a name.
void Parser::parseStatement(std::string& out, int indent) {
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
        // The condition's chain is raised here and not lowered after the 'if': the branches and
        // everything later in the function start from it. After a condition with a chain of 4, a
        // variable declared without a value has depth 4.
        m_condition = std::max(m_condition, condition.chain);
        out += "if (" + condition.glsl + ")\n";
        expect(")", "after the condition");
        parseBlock(out, indent);
        if (isWord("else")) {
            next();
            countTerms(1);
            indentTo(out, indent);
            out += "else\n";
            parseBlock(out, indent);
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
        // An empty text stands for a bare 'return;'. In the float form the braces give cgrt_return
        // a scope of its own, so several returns in one block can each declare it.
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
        // Leaving a loop early does not lower its count: parseFor charges the full number of
        // iterations, which is then an upper bound.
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

// The header is read in order, start, condition and step, and each part must yield a known value.
// 'for (int i = 0; i < 10; i += 3)' gives 0, 10 and 3, hence 4 iterations (0, 3, 6, 9). The scope
// opens before the counter is declared and closes after the body, so the name does not outlive the
// loop.
void Parser::parseFor(std::string& out, int indent) {
    countTerms(1);
    expect("(", "after 'for'");
    openScope();
    const Declaration init = parseLoopStart();
    const std::string& counter = init.names[0].first;
    // Taken after the start has been counted, so that the start is charged once, while the terms
    // of the condition and the step lie behind this mark along with the body.
    const size_t startWork = m_work;
    std::string header = "for (" + init.glsl + "; ";
    std::string_view relation;
    const Expr bound = parseLoopCondition(counter, relation);
    header += bound.glsl + "; ";
    const Expr step = parseLoopStep(counter, init.type);
    header += step.glsl + ")\n";
    // The three helpers fail when a value is missing, so these optionals are set.
    const LoopCount count =
        countIterations(*init.names[0].second, relation, *bound.value, *step.value);
    if (!count.ok) {
        failAt(lineBefore(), count.error);
    }
    const size_t iterations = static_cast<size_t>(count.iterations);
    // The counter is marked only once the header has been read. Its depth goes to 0 because its
    // values are known beforehand, so reading it in the body adds no chain.
    Local& k = local(counter);
    k.access = Access::Counter;
    k.depth = 0;
    out += header;
    parseLoopBody(out, indent, startWork, iterations);
    closeScope();
}

// The number of names is tested before names[0] is used. An int counter started with a float is
// refused too, because asDeclared gives it no value.
Declaration Parser::parseLoopStart() {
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

// The counter must stand on the left; '10 > i' is refused. The returned Expr holds the text of the
// whole comparison, but its value is that of the bound alone. The relation is taken from
// kRelations and not from a token.
Expr Parser::parseLoopCondition(const std::string& counter, std::string_view& relation) {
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
    // The bound is read at the additive level, so 'i < N + 1' is accepted, while a further
    // comparison is left unread and fails the test for ';'.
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

// Returns the step as a signed value, so that countIterations needs no operator: 'i--' gives -1
// and 'i -= 2' gives -2. The cost is bracketed by hand, as in parseLoopCondition, because the
// pieces are read without parseExpression.
Expr Parser::parseLoopStep(const std::string& counter, ValueType type) {
    const std::string form = "the step of a 'for' loop changes its counter '" + counter +
                             "' by a constant: " + counter + "++, " + counter + "--, " + counter +
                             " += N or " + counter + " -= N";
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
    // An int counter needs an int step, while a float counter takes either kind. Requiring ')'
    // next refuses a second step such as 'i++, j++'.
    if (!step.value || (one.isInt && !step.value->isInt) || !isPunct(")")) {
        fail(form);
    }
    endExpression();
    next();
    return step;
}

}  // namespace cgrt
