// The entry's main(); see entry_main.h.
#include "vevra/cgrt/entry_main.h"

#include <algorithm>

namespace cgrt {
namespace {

// Builds the text of main() from the entry's parameters and then its return value. parameters()
// turns each varying parameter into an argument of the call and passes uniforms to the caller's
// list, and entryMain() places the call between the declarations and the assignments gathered in
// an EntryIo. The EntryIo also records the output semantics used so far, so a return value and an
// out parameter cannot claim the same one, and the check for the stage's required output has to
// come last. Whatever does not fit leaves through fail(), which throws with the line to report.
struct EntryIo {
    std::vector<std::string> arguments;  // of the call in main(), for the non-uniform params
    std::string declarations;            // temporaries for the out params
    std::string assignments;             // from the temporaries to the built-in outputs
    std::vector<Semantic> outputs;       // semantics of all outputs so far
};

bool contains(const std::vector<Semantic>& list, Semantic s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Being noreturn, it can end a switch case or a whole function without a break or a return value
// after it.
[[noreturn]] void fail(int line, const std::string& message) {
    throw TranslationError{line, message};
}

// The built-in input of a varying parameter, cut to the parameter's size.
std::string inputExpression(const Param& p, Stage stage) {
    std::string builtin;
    switch (p.semantic) {
        case Semantic::Position:
            if (stage == Stage::Fragment) {
                fail(p.line, "POSITION is not an input of a fragment entry");
            }
            builtin = "gl_Vertex";
            break;
        case Semantic::TexCoord0:
            // A fragment entry reads the interpolated gl_TexCoord[0], the variable
            // outputAssignment() writes for a vertex entry.
            builtin = stage == Stage::Vertex ? "gl_MultiTexCoord0" : "gl_TexCoord[0]";
            break;
        case Semantic::Color:
            builtin = "gl_Color";
            break;
        case Semantic::None:
            fail(p.line, "the input '" + p.name + "' needs a semantic");
    }
    // The swizzle makes the argument's type match the parameter: a float2 TEXCOORD0 of a vertex
    // entry becomes gl_MultiTexCoord0.xy.
    switch (p.type) {
        case ValueType::Float2:
            return builtin + ".xy";
        case ValueType::Float3:
            return builtin + ".xyz";
        case ValueType::Float4:
            return builtin;
        default:
            fail(p.line, "the input '" + p.name + "' must be of type float2, float3 or float4");
    }
}

// The statement that copies an output of the given type, held in `value`,
// to the built-in output of its semantic.
std::string outputAssignment(Semantic semantic, ValueType type, const std::string& value, int line,
                             Stage stage, EntryIo& io) {
    if (contains(io.outputs, semantic)) {
        fail(line, "the entry has two outputs with the same semantic");
    }
    // Recorded for the duplicate test above and for the checks in entryMain(), which look for the
    // stage's required output here.
    io.outputs.push_back(semantic);
    const bool vertex = stage == Stage::Vertex;
    switch (semantic) {
        case Semantic::Position:
            if (!vertex) {
                fail(line, "POSITION is not an output of a fragment entry");
            }
            if (type != ValueType::Float4) {
                fail(line, "the POSITION output must be of type float4");
            }
            return "    gl_Position = " + value + ";\n";
        case Semantic::TexCoord0:
            if (!vertex) {
                fail(line, "TEXCOORD0 is not an output of a fragment entry");
            }
            if (type == ValueType::Float2) {
                // `value` may be the text of the entry's call, so each statement here pastes it
                // exactly once; a second copy would run the entry twice. Missing components are
                // filled so that the last one is 1.0.
                return "    gl_TexCoord[0] = vec4(" + value + ", 0.0, 1.0);\n";
            }
            if (type == ValueType::Float3) {
                return "    gl_TexCoord[0] = vec4(" + value + ", 1.0);\n";
            }
            if (type == ValueType::Float4) {
                return "    gl_TexCoord[0] = " + value + ";\n";
            }
            fail(line, "the TEXCOORD0 output must be of type float2, float3 or float4");
        case Semantic::Color:
            if (type != ValueType::Float4) {
                fail(line, "the COLOR output must be of type float4");
            }
            return (vertex ? "    gl_FrontColor = " : "    gl_FragColor = ") + value + ";\n";
        case Semantic::None:
            break;
    }
    fail(line, "an output of the entry needs a semantic");
}

EntryIo parameters(const Function& f, Stage stage, std::vector<UniformParam>& uniforms) {
    EntryIo io;
    std::vector<Semantic> inputs;
    for (const Param& p : f.params) {
        if (p.qualifier == Qualifier::Uniform) {
            if (p.semantic != Semantic::None) {
                fail(p.line, "the uniform parameter '" + p.name + "' cannot have a semantic");
            }
            // A uniform adds nothing to io.arguments, so the call lists just the varying
            // parameters, in their order. Uniforms already appended stay in the list if a later
            // parameter throws.
            uniforms.push_back(UniformParam{p.name, glslName(p.name), p.type});
            continue;
        }
        if (p.semantic == Semantic::None) {
            fail(p.line, "the parameter '" + p.name + "' of the entry '" + f.name +
                             "' needs a semantic or 'uniform'");
        }
        if (p.qualifier == Qualifier::InOut) {
            fail(p.line, "inout parameters of an entry are not supported");
        }
        if (p.qualifier == Qualifier::Out) {
            // Numbered by position among the arguments, which keeps the names distinct but not
            // always starting at 0: one input followed by two outputs gives cgrt_out1 and
            // cgrt_out2.
            const std::string temp = "cgrt_out" + std::to_string(io.arguments.size());
            io.declarations += "    " + std::string(glslType(p.type)) + " " + temp + ";\n";
            io.assignments += outputAssignment(p.semantic, p.type, temp, p.line, stage, io);
            io.arguments.push_back(temp);
        } else {
            // Inputs are tracked apart from outputs, so a vertex entry may have POSITION both as
            // an input and as an output.
            if (contains(inputs, p.semantic)) {
                fail(p.line, "the entry has two inputs with the semantic of '" + p.name + "'");
            }
            inputs.push_back(p.semantic);
            io.arguments.push_back(inputExpression(p, stage));
        }
    }
    return io;
}

}  // namespace

std::string entryMain(const Function& f, Stage stage, std::vector<UniformParam>& uniforms) {
    EntryIo io = parameters(f, stage, uniforms);
    const std::string call = glslCall(glslName(f.name), io.arguments);
    std::string body;
    if (f.returnType == ValueType::Void) {
        if (f.returnSemantic != Semantic::None) {
            fail(f.line, "a void entry cannot have a semantic");
        }
        body = "    " + call + ";\n";
    } else {
        if (f.returnSemantic == Semantic::None) {
            fail(f.line, "the value returned by the entry '" + f.name + "' needs a semantic");
        }
        // outputAssignment() would refuse this duplicate too; testing first gives a message that
        // names the return value as the cause.
        if (contains(io.outputs, f.returnSemantic)) {
            fail(f.line, "the entry returns an output it also has as a parameter");
        }
        // The call itself is the assigned value, so calling the entry and writing its result are
        // one statement.
        body = outputAssignment(f.returnSemantic, f.returnType, call, f.line, stage, io);
    }
    // Valid only after the body is built, because outputAssignment() adds the return value's
    // semantic to io.outputs.
    if (stage == Stage::Fragment && !contains(io.outputs, Semantic::Color)) {
        fail(f.line, "the fragment entry '" + f.name + "' has no COLOR output");
    }
    if (stage == Stage::Vertex && !contains(io.outputs, Semantic::Position)) {
        fail(f.line, "the vertex entry '" + f.name + "' has no POSITION output");
    }
    // The temporaries must be declared before the call that fills them and copied to the built-in
    // outputs after it.
    return "void main()\n{\n" + io.declarations + body + io.assignments + "}\n";
}

}  // namespace cgrt
