// The translator as a pure function: what it accepts and emits, what it
// rejects and with which message, and that no input can crash it.
#include "vevra/cgrt/translator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cgrt::Stage;
using cgrt::translate;
using cgrt::ValueType;

// Two entries of both stages, a helper and a constant in one file.
const char* const kLibrary = R"(// library
static const float EPS = 1e-22f;
float3 weigh(float3 a, float b) { return a * b + EPS; }

void passVertex(float4 pos : POSITION, float2 tc : TEXCOORD0, uniform float2 size,
                out float4 opos : POSITION, out float2 otc : TEXCOORD0)
{
    opos = pos;
    otc = tc * size;
}

float4 sumVekVek(float2 coords : TEXCOORD0,
                 uniform samplerRECT v0, uniform samplerRECT var,
                 uniform float2 p, uniform float2 size, uniform float2 indA) : COLOR
{
    float2 texel = floor(coords * size) + 0.5;
    float s = indA.x < 0 ? 1.0 : texRECT(var, indA + 0.5).x;
    return float4(weigh(texRECT(v0, texel).xyz, s), 1);
}

void filter(float2 coords : TEXCOORD0, uniform samplerRECT input, out float4 c : COLOR)
{
    c = texRECT(input, coords);
}
)";

TEST(Translator, EntryBecomesMainWithItsUniformsInOrder) {
    const cgrt::Translation t = translate(kLibrary, "sumVekVek", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    const std::vector<std::pair<std::string, ValueType>> expected = {
        {"v0", ValueType::SamplerRect},
        {"var", ValueType::SamplerRect},
        {"p", ValueType::Float2},
        {"size", ValueType::Float2},
        {"indA", ValueType::Float2}};
    ASSERT_EQ(t.uniforms.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.uniforms[i].name, expected[i].first);
        EXPECT_EQ(t.uniforms[i].type, expected[i].second);
        EXPECT_NE(t.glsl.find(t.uniforms[i].glslName + ";"), std::string::npos) << t.glsl;
    }
    EXPECT_EQ(t.glsl.rfind("#version 120\n", 0), 0u);
    EXPECT_NE(t.glsl.find("gl_FragColor = cg_sumVekVek(gl_TexCoord[0].xy);"), std::string::npos)
        << t.glsl;
    // The helper it calls is emitted; the entries it does not reach are not.
    EXPECT_NE(t.glsl.find("vec3 cg_weigh(vec3 cg_a, float cg_b)"), std::string::npos);
    EXPECT_EQ(t.glsl.find("cg_passVertex"), std::string::npos);
    EXPECT_EQ(t.glsl.find("cg_filter"), std::string::npos);
}

TEST(Translator, VertexEntryWritesPositionAndTexCoord) {
    const cgrt::Translation t = translate(kLibrary, "passVertex", Stage::Vertex);
    ASSERT_TRUE(t.ok) << t.log;
    ASSERT_EQ(t.uniforms.size(), 1u);
    EXPECT_EQ(t.uniforms[0].name, "size");
    for (const char* line : {"cg_passVertex(gl_Vertex, gl_MultiTexCoord0.xy, cgrt_out",
                             "gl_Position = cgrt_out", "gl_TexCoord[0] = vec4(cgrt_out"}) {
        EXPECT_NE(t.glsl.find(line), std::string::npos) << line << "\n" << t.glsl;
    }
}

TEST(Translator, EntryWithGlslKeywordNamesAndOutParameter) {
    // "filter" and "input" are reserved words of GLSL, not of the language.
    const cgrt::Translation t = translate(kLibrary, "filter", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.uniforms[0].name, "input");
    EXPECT_NE(t.glsl.find("uniform sampler2DRect cg_input;"), std::string::npos);
    EXPECT_NE(t.glsl.find("gl_FragColor = cgrt_out"), std::string::npos) << t.glsl;
}

TEST(Translator, IntrinsicsOperatorsAndLiteralsBecomeGlsl) {
    const char* source = R"(float4 main(float2 c : TEXCOORD0) : COLOR {
        float a = frac(c.x) + rsqrt(c.y) + saturate(c.x) + 1.5f + 2f + 007;
        float b = a % 2.0 - -a;
        return float4(lerp(c, c, 0.5), a, b);
    })";
    const cgrt::Translation t = translate(source, "main", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    for (const char* piece :
         {"fract(cg_c.x) + inversesqrt(cg_c.y) + clamp(cg_c.x, 0.0, 1.0) + 1.5 + 2.0 + 7;",
          "mod(cg_a, 2.0) - -cg_a", "mix(cg_c, cg_c, 0.5)"}) {
        EXPECT_NE(t.glsl.find(piece), std::string::npos) << piece << "\n" << t.glsl;
    }
}

TEST(Translator, LineDirectivesKeepSourceLineNumbers) {
    // In GLSL 1.20 the line after "#line n" is line n + 1.
    const cgrt::Translation t =
        translate("\n\nfloat4 main() : COLOR\n{\n\n    return float4(1, 2, 3, 4);\n}\n", "main",
                  Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_NE(t.glsl.find("#line 5\n    return vec4(1, 2, 3, 4);"), std::string::npos) << t.glsl;
}

struct RejectCase {
    const char* what;
    std::string_view source;
    const char* entry;
    Stage stage;
    const char* log;  // expected part of the log
};

class TranslatorRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(TranslatorRejects, WithAClearLog) {
    const RejectCase& c = GetParam();
    const cgrt::Translation t = translate(c.source, c.entry, c.stage);
    EXPECT_FALSE(t.ok) << t.glsl;
    EXPECT_NE(t.log.find(c.log), std::string::npos) << "log: " << t.log;
    EXPECT_TRUE(t.uniforms.empty());
}

constexpr Stage F = Stage::Fragment;
constexpr Stage V = Stage::Vertex;

const RejectCase kRejectCases[] = {
    {"preprocessor", "#define X 1\n", "main", F, "line 1: preprocessor directives"},
    {"missing entry", kLibrary, "nope", F, "the entry 'nope' is not a function of the file"},
    {"constant as entry", "const float k = 1;", "k", F, "the entry 'k' is not a function"},
    {"unknown function", "float4 main() : COLOR {\n return tex2D(s, float2(0));\n}", "main", F,
     "line 2: unknown function 'tex2D'"},
    {"call before definition",
     "float4 main() : COLOR { return later(); }\nfloat4 later() "
     "{ return float4(0); }",
     "main", F, "line 1: unknown function 'later'"},
    {"recursion", "float f(float x) { return f(x); }", "f", F, "recursive call of 'f'"},
    {"wrong arity", "float4 main(float2 c : TEXCOORD0) : COLOR { return float4(dot(c)); }", "main",
     F, "'dot' takes 2 arguments, not 1"},
    {"half type", "float4 main() : COLOR {\n\n half h = 1;\n return float4(h); }", "main", F,
     "line 3: type 'half' is not supported"},
    {"matrix parameter", "float4 main(uniform float4x4 m) : COLOR { return float4(0); }", "main", F,
     "type 'float4x4' is not supported"},
    {"struct", "struct S { float a; };", "main", F, "'struct' is not supported"},
    {"discard", "float4 main() : COLOR {\n discard;\n return float4(0); }", "main", F,
     "line 2: 'discard' is not supported"},
    {"array index", "float4 main(uniform float4 a) : COLOR { return a[0]; }", "main", F,
     "unexpected character '['"},
    {"missing semicolon", "float4 main() : COLOR {\n float a = 1\n return float4(a); }", "main", F,
     "line 2: expected ';' after the declaration, found 'return'"},
    {"unknown name", "float4 main() : COLOR { return float4(b); }", "main", F, "unknown name 'b'"},
    {"duplicate function", "float f() { return 1; }\nfloat f() { return 2; }", "f", F,
     "line 2: 'f' is already defined at line 1"},
    {"local reuses function name",
     "float g() { return 1; }\nfloat4 main() : COLOR { float g = 1; return float4(g); }", "main", F,
     "'g' is already defined at line 1"},
    {"redeclared local",
     "float4 main(float2 c : TEXCOORD0) : COLOR { float c = 1; return "
     "float4(c); }",
     "main", F, "'c' is already declared in this scope"},
    {"file-level variable", "float4 x;", "x", F, "file-level variables are not supported"},
    {"file-level uniform", "uniform float4 x;", "x", F, "file-level uniforms are not supported"},
    {"bad swizzle", "float4 main(float2 c : TEXCOORD0) : COLOR { return float4(c.xr, 0, 0); }",
     "main", F, "bad swizzle .xr"},
    {"byte above 127", "float4 main() : COLOR { return float4(\xe5); }", "main", F,
     "unexpected character byte 0xe5"},
    {"NUL byte", std::string_view("float\0 x", 8), "main", F,
     "line 1: unexpected character byte 0x00"},
    {"malformed number", "const float k = 1e;", "k", F, "malformed number '1e'"},
    {"integer too large", "const int k = 4294967296;", "k", F, "'4294967296' is too large"},
    {"unterminated comment", "float4 main() : COLOR { return float4(0); }\n/* open", "main", F,
     "line 2: unterminated comment"},
    {"unterminated body", "float4 main() : COLOR {\n return float4(0);\n", "main", F,
     "expected '}' before the end of file"},
    {"reserved word as name", "float4 main(uniform float2 step) : COLOR { return float4(0); }",
     "main", F, "'step' is a reserved word"},
    {"double underscore", "float4 main(uniform float a__b) : COLOR { return float4(0); }", "main",
     F, "names containing '__' are reserved"},
    {"prototype", "float f(float x);", "f", F, "declarations without a body"},
    {"unknown semantic", "float4 main(float2 c : TEXCOORD1) : COLOR { return float4(0); }", "main",
     F, "unknown semantic 'TEXCOORD1'"},
    {"varying without semantic", "float4 main(float2 c) : COLOR { return float4(c, 0, 0); }",
     "main", F, "the parameter 'c' of the entry 'main' needs a semantic"},
    {"uniform with semantic",
     "float4 main(uniform float2 c : TEXCOORD0) : COLOR { return "
     "float4(0); }",
     "main", F, "the uniform parameter 'c' cannot have a semantic"},
    {"inout on entry", "void main(inout float4 c : COLOR) { }", "main", F,
     "inout parameters of an entry"},
    {"fragment without colour", "void main(float2 c : TEXCOORD0) { }", "main", F,
     "has no COLOR output"},
    {"fragment return without semantic", "float4 main() { return float4(0); }", "main", F,
     "needs a semantic"},
    {"fragment POSITION input", "float4 main(float4 p : POSITION) : COLOR { return p; }", "main", F,
     "POSITION is not an input of a fragment entry"},
    {"colour output not float4", "float3 main() : COLOR { return float3(0); }", "main", F,
     "the COLOR output must be of type float4"},
    {"two colour outputs", "float4 main(out float4 c : COLOR) : COLOR { c = float4(0); return c; }",
     "main", F, "returns an output it also has as a parameter"},
    {"vertex without position", "void main(float4 p : POSITION, out float4 c : COLOR) { c = p; }",
     "main", V, "has no POSITION output"},
    {"scalar input", "void main(float p : POSITION, out float4 o : POSITION) { o = float4(p); }",
     "main", V, "must be of type float2, float3 or float4"},
    {"sampler local",
     "float4 main(uniform samplerRECT s) : COLOR { samplerRECT t = s; return "
     "float4(0); }",
     "main", F, "a local variable cannot be of type 'samplerRECT'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorRejects, testing::ValuesIn(kRejectCases),
                         [](const testing::TestParamInfo<RejectCase>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(Translator, DeepNestingFailsInsteadOfExhaustingTheStack) {
    const int depth = 100000;
    const std::string parens =
        "const float k = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
    const std::string blocks = "void f() " + std::string(depth, '{') + std::string(depth, '}');
    const std::string unary = "const float k = " + std::string(depth, '!') + "1;";
    for (const std::string& source : {parens, blocks, unary}) {
        const cgrt::Translation t = translate(source, "f", Stage::Fragment);
        EXPECT_FALSE(t.ok);
        EXPECT_NE(t.log.find("nesting deeper than"), std::string::npos) << t.log;
    }
}

TEST(Translator, EveryPrefixAndByteFlipOfAProgramEndsCleanly) {
    // A crash or an out-of-bounds read (under a sanitizer) fails this test;
    // every input must end either in GLSL or in a log line.
    const std::string source = kLibrary;
    const char* const entries[] = {"sumVekVek", "passVertex"};
    for (size_t n = 0; n <= source.size(); ++n) {
        for (const char* entry : entries) {
            const cgrt::Translation t = translate(source.substr(0, n), entry, Stage::Fragment);
            EXPECT_TRUE(t.ok ? !t.glsl.empty() : !t.log.empty()) << n;
        }
    }
    const char flips[] = {'\0', '{', '}', '(', ')', ';', '/', '*', '.', 'e', '#', '\xff'};
    for (size_t i = 0; i < source.size(); ++i) {
        for (const char flip : flips) {
            std::string mutated = source;
            mutated[i] = flip;
            const cgrt::Translation t = translate(mutated, "sumVekVek", Stage::Fragment);
            EXPECT_TRUE(t.ok ? !t.glsl.empty() : !t.log.empty()) << i;
        }
    }
}

}  // namespace
