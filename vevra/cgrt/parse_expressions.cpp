// Expressions by precedence, and calls of intrinsics, constructors and the
// functions of the file; see parser.h.
#include "vevra/cgrt/parser.h"

namespace cgrt {
namespace {

// The bounds saturate(x) passes to GLSL's clamp.
const std::vector<std::string> kSaturateBounds = {"0.0", "1.0"};

// The letters must all come from one set: 'xxyy' and 'bgr' pass, 'xg' does not. Repeats are
// allowed, and the width of the operand is not looked at.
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

}  // namespace

// The entry point for a complete expression. beginExpression and endExpression bracket its cost,
// and the resulting chain is set here alone; parentheses and arguments go to parseAssignment
// instead, so that they stay part of the expression around them.
Expr Parser::parseExpression() {
    beginExpression();
    Expr e = parseAssignment();
    e.chain = endExpression();
    return e;
}

// The right side recurses into this method, so 'a = b = c' groups from the right. The result
// carries no known value, even when a constant is assigned.
Expr Parser::parseAssignment() {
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

// The last operand recurses here, so 'a ? b : c ? d : e' groups as 'a ? b : (c ? d : e)'. The
// result has no known value, even with a constant condition.
Expr Parser::parseConditional() {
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

// Each level reads its operands from the next one, so a higher level binds tighter, and past the
// last level comes parseUnary. The loop folds from the left as it reads: 10 - 4 - 3 becomes 6 and
// then 3. An operator outside kFoldedOperators leaves the value unknown.
Expr Parser::parseBinary(size_t level) {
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
        const auto op =
            std::find_if(ops.begin(), ops.end(), [this](std::string_view o) { return isPunct(o); });
        if (op == ops.end()) {
            break;
        }
        next();
        countOperator();
        Expr right = parseBinary(level + 1);
        value =
            contains(kFoldedOperators, *op) ? foldBinary(*op, value, right.value) : std::nullopt;
        rest.emplace_back(*op, std::move(right.glsl));
        mods += *op == "%" ? 1 : 0;
        // This is the exact size of what is appended: ' op ' around an operand takes the operator
        // and two blanks, while a remainder takes ', ' and ')', also its one character plus two.
        length += rest.back().second.size() + op->size() + 2;
    }
    if (rest.empty()) {
        return first;
    }
    const std::string_view mod = remainderFunction(mods);
    std::string chain;
    chain.reserve(length + (mod.size() + 1) * mods);
    // A remainder becomes a call whose first argument is everything to its left on this level. All
    // the openings can therefore stand in front, each closed after its right operand: with F as
    // the function, 'a % b * c % d' becomes 'F(F(a, b) * c, d)'.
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

// Prefix operators recurse, so the innermost one is applied first and the known value is folded on
// the way out.
Expr Parser::parseUnary() {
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

// Each swizzle, ++ or -- copies the text so far into a new Expr, and kMaxPostfix bounds how often
// that happens. Exactly kMaxPostfix of them are accepted; the next one fails. The new Expr has no
// known value, so '(2.0).x' is not a constant for a loop.
Expr Parser::parsePostfix() {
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

// A name followed by '(' goes to parseCall before the check for types, because a constructor is
// spelled as a type name with arguments. The reference t stays valid after next(), which moves on
// in the token list without changing it.
Expr Parser::parsePrimary() {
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
                // Parentheses keep the known value, so 'i < (2 + 3) * 4' still has the bound 20.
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

// Locals are looked up first and so hide file-level names. A local has no known value here, not
// even a const one, so the bound and step of a loop can be built from literals and file-level
// constants but not from locals. The word lists at the end only choose between two error messages.
Expr Parser::parseVariable(const Token& t) {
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

std::vector<std::string> Parser::parseArguments() {
    expect("(", "to begin the arguments");
    std::vector<std::string> args;
    if (!isPunct(")")) {
        do {
            // An argument is read as an assignment, so the comma is left over to separate
            // arguments.
            args.push_back(parseAssignment().glsl);
        } while (accept(","));
    }
    expect(")", "after the arguments");
    return args;
}

void Parser::checkArity(const Token& name, size_t expected, size_t given) const {
    if (expected != given) {
        failAt(name.line, "'" + name.text + "' takes " + std::to_string(expected) + " argument" +
                              (expected == 1 ? "" : "s") + ", not " + std::to_string(given));
    }
}

// The name is already consumed. The order of the lookups matters: the function being parsed is in
// m_globals with an index that m_functions does not hold yet, so recursion is ruled out before the
// index is used, and a local is ruled out before a file-level function of the same name is found.
std::string Parser::parseCall(const Token& name) {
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
        // The arity is checked on the arguments as written, before the bounds of saturate are
        // appended.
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
    // here with all its terms. The arguments, like every expression, start
    // from the conditions before them.
    countTerms(1);
    countTerms(f.inlinedTerms);
    // The arguments are measured on an empty m_expression, and the outer one is then put back to
    // take the call as a single input. With a condition chain of 2, a deepest argument input of 5,
    // one operator and a callee chain of 10, the arguments cost max(2, 5) + 1 = 6 and the outer
    // expression reads 16.
    const ExpressionCost outer = m_expression;
    m_expression = {};
    const std::vector<std::string> args = parseArguments();
    const size_t arguments =
        addCost(std::max(m_condition, m_expression.inputs), m_expression.operators);
    m_expression = outer;
    readChain(addCost(arguments, f.chain));
    const std::vector<Param>& params = f.params;
    checkArity(name, params.size(), args.size());
    // The arity check above guarantees that each argument has its parameter.
    for (size_t i = 0; i < args.size(); ++i) {
        if (params[i].qualifier == Qualifier::Out || params[i].qualifier == Qualifier::InOut) {
            noteWritten(args[i], name.line);
        }
    }
    // In the initialiser of a file-level constant there is no current function to note the callee
    // for. A function called twice is listed twice.
    if (m_current != nullptr) {
        m_current->callees.push_back(callee);
    }
    return glslCall(glslName(name.text), args);
}

// Choosing the overloads also records the intrinsic in m_overloadsUsed, so this must be called
// just for a function that is really written out.
std::string_view Parser::functionFor(const Intrinsic& intrinsic) {
    if (intrinsic.overloads.empty() || m_inConstant) {
        return intrinsic.glsl;
    }
    m_overloadsUsed.insert(&intrinsic);
    return intrinsic.overloads;
}

// Without a remainder functionFor is not called; otherwise each chain of operators would mark the
// remainder's overloads as used.
std::string_view Parser::remainderFunction(size_t mods) {
    return mods == 0 ? std::string_view() : functionFor(remainderOperator());
}

}  // namespace cgrt
