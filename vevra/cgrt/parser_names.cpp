// The names the parser resolves: the types, the words that cannot be names,
// new names, and the scopes of the locals with what may write them; see
// parser.h.
#include "vevra/cgrt/parser.h"

namespace cgrt {
namespace {

// Decides what a name in the program file means and whether it may be used or written. parseType
// and parseNewName check a token and consume it only if it is acceptable. declareLocal and
// closeScope keep two structures in step: the set of names in each scope, and for each name a
// stack of its locals. noteWritten finds the target of a write through that stack and leaves its
// name in m_written for endExpression.
constexpr TypeName kTypes[] = {
    {"void", ValueType::Void},     {"bool", ValueType::Bool},
    {"int", ValueType::Int},       {"float", ValueType::Float},
    {"float2", ValueType::Float2}, {"float3", ValueType::Float3},
    {"float4", ValueType::Float4}, {"samplerRECT", ValueType::SamplerRect},
};

// Matched by beginning only, so "float4x4" is reported as an unsupported type, and so is any
// unknown word such as "integral".
constexpr std::string_view kUnsupportedTypePrefixes[] = {"half", "fixed",   "float", "int",
                                                         "bool", "sampler", "double"};

}  // namespace

const TypeName* findType(std::string_view name) {
    for (const TypeName& t : kTypes) {
        if (t.cg == name) {
            return &t;
        }
    }
    return nullptr;
}

void Parser::failNotAType(const Token& t) const {
    if (t.kind == TokenKind::Identifier) {
        if (contains(kUnsupportedWords, t.text)) {
            failAt(t.line, "'" + t.text + "' is not supported");
        }
        for (const std::string_view prefix : kUnsupportedTypePrefixes) {
            // A word shorter than the prefix compares unequal, so "in" does not match "int".
            if (t.text.compare(0, prefix.size(), prefix) == 0) {
                failAt(t.line, "type '" + t.text + "' is not supported");
            }
        }
        failAt(t.line, "unknown type '" + t.text + "'");
    }
    failAt(t.line, "expected a type, found " + describe(t));
}

const TypeName& Parser::parseType(std::string_view what) {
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

// Only checks and consumes the name; declaring it is left to the caller. A local may hide one of
// an outer scope, but not a constant or function.
const Token& Parser::parseNewName(std::string_view what) {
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
    // At the top level no scope is open, and back() needs one.
    if (!m_scopes.empty() && m_scopes.back().count(t.text) != 0) {
        fail("'" + t.text + "' is already declared in this scope");
    }
    return next();
}

void Parser::closeScope() {
    for (const std::string& name : m_scopes.back()) {
        const auto local = m_locals.find(name);
        local->second.pop_back();
        // An entry left with an empty stack would make isLocal answer true and local() call back()
        // on nothing.
        if (local->second.empty()) {
            m_locals.erase(local);
        }
    }
    m_scopes.pop_back();
}

// Needs an open scope and a name new to it: the set holds a duplicate once but the stack twice, so
// closeScope would leave one behind. The depth starts at the chain of the conditions around the
// declaration.
void Parser::declareLocal(const std::string& name, Access access) {
    m_scopes.back().insert(name);
    m_locals[name].push_back(Local{access, m_condition});
}

void Parser::noteWritten(const std::string& glsl, int line) {
    const size_t start = glsl.find_first_not_of("( ");
    if (start == std::string::npos) {
        return;
    }
    // For "(cg_color.xy)" the word runs from after the parenthesis to the dot, giving "cg_color"
    // and then the name "color".
    const size_t end = glsl.find_first_of(" ().", start);
    const std::string name(nameOfGlsl(std::string_view(glsl).substr(start, end - start)));
    const auto found = m_locals.find(name);
    // The innermost local decides. A name that is neither a local nor a constant counts as
    // writable and passes without an error here.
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
    // Only locals are listed, since endExpression looks each name up with at(), which throws for
    // an unknown one. A name listed twice does no harm there.
    if (found != m_locals.end()) {
        m_written.push_back(name);
    }
}

}  // namespace cgrt
