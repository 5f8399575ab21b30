// Program files whose every expression is small but which cost the GLSL
// compiler much once it has inlined every call and folded every value used
// once into its user; the size of each is set by its argument.
#pragma once

#include <string>

// f0 is x * x + 1; each of f1 .. f`functions` calls the one before
// `callsEach` times; the entry "main" calls the last.
inline std::string functionsCallingTheOneBefore(int functions, int callsEach) {
    std::string s = "float f0(float x)\n{\n    return x * x + 1.0;\n}\n";
    for (int i = 1; i <= functions; ++i) {
        s += "float f" + std::to_string(i) + "(float x)\n{\n    return ";
        for (int c = 0; c < callsEach; ++c) {
            s += (c > 0 ? " + f" : "f") + std::to_string(i - 1) + "(x + " + std::to_string(c) +
                 ".0)";
        }
        s += " * 1.01 + 1.0;\n}\n";
    }
    return s + "float4 main(float2 c : TEXCOORD0) : COLOR\n{\n    return float4(f" +
           std::to_string(functions) + "(c.x));\n}\n";
}

// The entry "main" with `locals` locals, each computed from the one before.
inline std::string localsEachFromTheOneBefore(int locals) {
    std::string s = "float4 main(float2 c : TEXCOORD0) : COLOR\n{\n    float a0 = c.x;\n";
    for (int i = 1; i <= locals; ++i) {
        s +=
            "    float a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " * 1.01 + 1.0;\n";
    }
    return s + "    return float4(a" + std::to_string(locals) + ");\n}\n";
}

// The entry "main" with `count` copies of `statement`, each needing the value
// `a` that the one before computed; `helpers` stand above the entry.
inline std::string statementsEachNeedingTheOneBefore(int count, const std::string& statement,
                                                     const std::string& helpers = "") {
    std::string s = helpers + "float4 main(float2 c : TEXCOORD0) : COLOR\n{\n    float a = c.x;\n";
    for (int i = 0; i < count; ++i) {
        s += "    " + statement + "\n";
    }
    return s + "    return float4(a);\n}\n";
}

// The entry "main" running `body` on `a` in the loop "for (`header`)".
inline std::string loopInMain(const std::string& header, const std::string& body) {
    return "float4 main(float2 c : TEXCOORD0) : COLOR\n{\n    float a = c.x;\n    for (" + header +
           ") {\n        " + body + "\n    }\n    return float4(a);\n}\n";
}

// `statements` statements "a = a * 1.01 + 1.0;" in the entry "main", each
// needing the one before, then a loop of `iterations` running `body`;
// `helpers` stand above the entry.
inline std::string loopAfterTheOneBefore(int statements, int iterations, const std::string& body,
                                         const std::string& helpers = "") {
    std::string s = statementsEachNeedingTheOneBefore(statements, "a = a * 1.01 + 1.0;", helpers);
    return s.insert(s.rfind("    return"), "    for (int i = 0; i < " + std::to_string(iterations) +
                                               "; i++) { " + body + " }\n");
}

// `constants` file-level constants, each computed from the one before, and
// the entry "main" returning the last.
inline std::string constantsEachFromTheOneBefore(int constants) {
    std::string s = "const float k0 = 1.0;\n";
    for (int i = 1; i <= constants; ++i) {
        s += "const float k" + std::to_string(i) + " = k" + std::to_string(i - 1) +
             " * 1.01 + 1.0;\n";
    }
    return s + "float4 main() : COLOR { return float4(k" + std::to_string(constants) + "); }\n";
}
