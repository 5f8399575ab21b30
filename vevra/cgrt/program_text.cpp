// The GLSL text of the translated program: the header, the overloads and
// the constants above the entry, the uniforms, the functions the entry
// reaches and main(); see parser.h.
#include "vevra/cgrt/parser.h"

#include "vevra/cgrt/entry_main.h"
#include "vevra/cgrt/int_intrinsics.h"

namespace cgrt {
namespace {

constexpr std::string_view kGlslHeader =
    "#version 120\n#extension GL_ARB_texture_rectangle : require\n";

}  // namespace

std::string Parser::directive(int line) const {
    const LineMap::Place place = m_lines.locate(line);
    return lineDirective(place.line, place.file);
}

std::string Parser::signature(const Function& f, bool isEntry) const {
    // Indexed by the integer value of Qualifier, so the entries must stay in the order of its
    // enumerators; the first two values print nothing.
    static const char* const kQualifiers[] = {"", "", "in ", "out ", "inout "};
    std::string s = std::string(glslType(f.returnType)) + " " + glslName(f.name) + "(";
    bool first = true;
    for (const Param& p : f.params) {
        // The entry's uniforms become file-level declarations in emit, so they are left out here.
        // The flag first is cleared only by a printed parameter: uniform a, float b, float c gives
        // b and c with one comma between them.
        if (isEntry && p.qualifier == Qualifier::Uniform) {
            continue;
        }
        s += (first ? "" : ", ") + std::string(kQualifiers[static_cast<int>(p.qualifier)]) +
             std::string(glslType(p.type)) + " " + glslName(p.name);
        first = false;
    }
    return s + ")\n";
}

std::string Parser::emit(std::vector<UniformParam>& uniforms, ProgramCost& cost) const {
    const auto found = m_globals.find(std::string(m_entry));
    if (found == m_globals.end() || !found->second.isFunction) {
        throw TranslationError{
            0, "the entry '" + std::string(m_entry) + "' is not a function of the file"};
    }
    const size_t entry = found->second.index;
    const Function& f = m_functions[entry];

    // Sized for indices 0 to entry, so no callee may have a higher index than the entry. A
    // function called from two places is pushed twice but expanded once, which also ends the walk.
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

    // Called before the declarations are written because the loop over uniforms below reads the
    // list passed here; its text is appended last.
    const std::string mainFunction = entryMain(f, m_stage, uniforms);
    std::string glsl(kGlslHeader);
    for (const Intrinsic* intrinsic : m_overloadsUsed) {
        glsl += intOverloads(*intrinsic);
    }
    // Only constants above the entry can be used by what is emitted, and
    // a later one may share a name with a uniform parameter.
    for (const Constant& c : m_constants) {
        // With the entry at index 2, a constant whose functionsBefore is 2 is kept and one with 3
        // is dropped.
        if (c.functionsBefore <= entry) {
            glsl += c.glsl;
        }
    }
    glsl += directive(f.line);
    for (const UniformParam& u : uniforms) {
        glsl += "uniform " + std::string(glslType(u.type)) + " " + u.glslName + ";\n";
    }
    // Ascending order matters: GLSL needs a function declared before its call, and no prototypes
    // are written.
    for (size_t i = 0; i <= entry; ++i) {
        if (reached[i]) {
            glsl += directive(m_functions[i].line) + signature(m_functions[i], i == entry) +
                    m_functions[i].body;
        }
    }
    glsl += directive(f.line) + mainFunction;
    if (glsl.size() > kMaxGlslBytes) {
        failAt(0,
               "the translated program is larger than " + std::to_string(kMaxGlslBytes) + " bytes");
    }
    cost = checkCost(entry, reached);
    return glsl;
}

}  // namespace cgrt
