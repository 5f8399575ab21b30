// The translator as a pure function: what it accepts and emits, what it
// rejects and with which message, and that no input can crash it.
#include "vevra/cgrt/translator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "costly_programs.h"
#include "vevra/cgrt/program_cost.h"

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

// The list of uniforms must follow the order of the entry's parameters. The parameter coords is
// missing from it because it carries a semantic: it is fed from the texture coordinate and is not
// set by the caller.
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
        // The GLSL name with a semicolon matches the end of a declaration such as "uniform
        // sampler2DRect cg_input;", which ties the reported glslName to the emitted text.
        EXPECT_NE(t.glsl.find(t.uniforms[i].glslName + ";"), std::string::npos) << t.glsl;
    }
    // Searching backwards from position 0 can only match at 0, so this is a test for the beginning
    // of the text. GLSL wants #version before anything but comments and white space.
    EXPECT_EQ(t.glsl.rfind("#version 120\n", 0), 0u);
    // The generated main() feeds the entry: a float2 with TEXCOORD0 takes two components of
    // gl_TexCoord[0], and the value returned with the COLOR semantic becomes gl_FragColor.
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
    // Of the five parameters, pos and tc are inputs and opos and otc outputs, all with semantics,
    // which leaves size as the one uniform.
    ASSERT_EQ(t.uniforms.size(), 1u);
    EXPECT_EQ(t.uniforms[0].name, "size");
    // An out parameter cannot be a built-in directly, so main() passes variables whose names begin
    // with cgrt_out and copies them to the built-ins afterwards. The output otc has two components
    // and gl_TexCoord[0] four, hence the vec4. The pieces stop after cgrt_out, so the test does
    // not depend on how the variables are told apart.
    for (const char* line : {"cg_passVertex(gl_Vertex, gl_MultiTexCoord0.xy, cgrt_out",
                             "gl_Position = cgrt_out", "gl_TexCoord[0] = vec4(cgrt_out"}) {
        EXPECT_NE(t.glsl.find(line), std::string::npos) << line << "\n" << t.glsl;
    }
}

TEST(Translator, EntryWithGlslKeywordNamesAndOutParameter) {
    // "filter" and "input" are reserved words of GLSL, not of the language.
    const cgrt::Translation t = translate(kLibrary, "filter", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    // The reported name stays the one in the source, by which a caller looks the parameter up.
    // Only the GLSL text uses the prefixed cg_input, where the bare word would be refused.
    EXPECT_EQ(t.uniforms[0].name, "input");
    EXPECT_NE(t.glsl.find("uniform sampler2DRect cg_input;"), std::string::npos);
    EXPECT_NE(t.glsl.find("gl_FragColor = cgrt_out"), std::string::npos) << t.glsl;
}

TEST(Translator, IntrinsicsOperatorsAndLiteralsBecomeGlsl) {
    // The literals cover three cases: 1.5f loses its suffix, 2f has no point and must become 2.0
    // to remain a float, and 007 must become 7, because GLSL reads a leading zero as octal.
    const char* source = R"(float4 main(float2 c : TEXCOORD0) : COLOR {
        float a = frac(c.x) + rsqrt(c.y) + saturate(c.x) + 1.5f + 2f + 007;
        float b = a % 2.0 - -a;
        return float4(lerp(c, c, 0.5), a, b);
    })";
    const cgrt::Translation t = translate(source, "main", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    // The % on floats becomes mod, as GLSL 1.20 has no such operator. In "- -cg_a" the space
    // matters: without it the two signs would join into a decrement.
    for (const char* piece :
         {"fract(cg_c.x) + inversesqrt(cg_c.y) + clamp(cg_c.x, 0.0, 1.0) + 1.5 + 2.0 + 7;",
          "mod(cg_a, 2.0) - -cg_a", "mix(cg_c, cg_c, 0.5)"}) {
        EXPECT_NE(t.glsl.find(piece), std::string::npos) << piece << "\n" << t.glsl;
    }
}

TEST(Translator, ConstLocalsAreReadOnlyVariablesAndShadowingOnesAreNot) {
    // The inner h hides the constant of the same name, so adding to it and passing it to an inout
    // parameter are allowed. The variable m is a copy of the constant, so m++ is allowed as well.
    // A check that went by name alone, without regard to scope, would refuse this program.
    const cgrt::Translation t = translate(
        "const float k = 1;\n"
        "void set(inout float y) { y += 1; }\n"
        "float4 main(float2 c : TEXCOORD0) : COLOR {\n"
        "    const float h = c.x * k;\n"
        "    { float h = 2; h += 1; set(h); }\n"
        "    float m = h; m++;\n"
        "    return float4(m);\n"
        "}\n",
        "main", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    // The value c.x is known only when the shader runs, while a const in GLSL 1.20 needs a
    // constant expression. That h is read-only is enforced by the translator itself; the reject
    // cases below cover the ways of writing to it.
    EXPECT_NE(t.glsl.find("float cg_h = cg_c.x * cg_k;"), std::string::npos) << t.glsl;
}

TEST(Translator, LineDirectivesKeepSourceLineNumbers) {
    // In GLSL 1.20 the line after "#line n" is line n + 1.
    const cgrt::Translation t =
        translate("\n\nfloat4 main() : COLOR\n{\n\n    return float4(1, 2, 3, 4);\n}\n", "main",
                  Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_NE(t.glsl.find("#line 5 0\n    return vec4(1, 2, 3, 4);"), std::string::npos) << t.glsl;
}

TEST(Translator, NamesWithALeadingUnderscoreBecomeNamesGlslDoesNotReserve) {
    // Putting cg_ before _x would give cg__x, and GLSL reserves names with two underscores in a
    // row. Such names therefore get cgu in front and become cgu_x. The local that is already
    // called cgu_x in the source gets the usual prefix and becomes cg_cgu_x, so the two cannot
    // collide.
    const cgrt::Translation t = translate(
        "float _f(float _x) { return _x; }\n"
        "float4 main(uniform float _k, float2 _uv : TEXCOORD0) : COLOR\n"
        "{\n    float cgu_x = _f(_k);\n    return float4(_uv, cgu_x, 1);\n}\n",
        "main", Stage::Fragment);
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.glsl.find("__"), std::string::npos) << t.glsl;
    ASSERT_EQ(t.uniforms.size(), 1u);
    // Here the two names of a uniform differ in more than a prefix: _k is what callers ask for,
    // cgu_k is what the GLSL program declares. Mixing them up would make the lookup fail.
    EXPECT_EQ(t.uniforms[0].name, "_k");
    EXPECT_EQ(t.uniforms[0].glslName, "cgu_k");
    // One line shows both rules side by side: the local cgu_x with cg_ added, and the function _f
    // and the uniform _k with cgu in front.
    EXPECT_NE(t.glsl.find("float cg_cgu_x = cgu_f(cgu_k);"), std::string::npos) << t.glsl;
}

// One program that must be refused. The log field holds only a part of the expected message, so a
// row can pin down the line number or leave it open.
struct RejectCase {
    const char* what;
    // A view carries its own length, so a source may contain a NUL byte. It does not own the text;
    // the rows point at literals and at kLibrary, which last as long as the program runs.
    std::string_view source;
    const char* entry;
    Stage stage;
    const char* log;  // expected part of the log
};

// Each row becomes a test with its own name, so one failing case neither hides nor stops the
// others.
class TranslatorRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(TranslatorRejects, WithAClearLog) {
    const RejectCase& c = GetParam();
    const cgrt::Translation t = translate(c.source, c.entry, c.stage);
    // If a program is accepted by mistake, the message prints the GLSL it was turned into.
    EXPECT_FALSE(t.ok) << t.glsl;
    EXPECT_NE(t.log.find(c.log), std::string::npos) << "log: " << t.log;
    // A refused program reports no uniforms, even when the error comes after an entry with
    // uniforms has been read, as in the rows with a bad swizzle or loop bound.
    EXPECT_TRUE(t.uniforms.empty());
}

// Short names that keep the rows of the table below readable.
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
    {"const local without a value", "float f() {\n const float h;\n return 1; }", "f", F,
     "line 2: constant 'h' needs a value"},
    {"assignment to a const local",
     "float f(float x) {\n const float h = x;\n h.x = 1; return h; }", "f", F,
     "line 3: 'h' is a constant and cannot be changed"},
    {"compound assignment in parentheses",
     "float f(float x) { const float h = x; (h) += 1; return h; }", "f", F,
     "'h' is a constant and cannot be changed"},
    {"increment of a const local", "float f(float x) { const float h = x; ++h; return h; }", "f", F,
     "'h' is a constant and cannot be changed"},
    {"decrement after a const local", "float f(float x) { const float h = x; h--; return h; }", "f",
     F, "'h' is a constant and cannot be changed"},
    {"const local as an out argument",
     "void set(out float y) { y = 1; }\nfloat f(float x) {\n const float h = x;\n set(h);\n return "
     "h; }",
     "f", F, "line 4: 'h' is a constant and cannot be changed"},
    {"file constant assigned", "const float k = 1;\nfloat f() { k = 2; return k; }", "f", F,
     "line 2: 'k' is a constant and cannot be changed"},
    {"while loop",
     "float4 main() : COLOR {\n float a = 0.0;\n while (a < 1.0) { a += 0.5; }\n return float4(a); "
     "}",
     "main", F, "line 3: 'while' is not supported"},
    {"loop without a counter",
     "float4 main() : COLOR {\n for (;;) { break; }\n return float4(0); }", "main", F,
     "line 2: a 'for' loop declares its counter"},
    {"loop to a uniform bound",
     "float4 main(uniform float n) : COLOR {\n float a = 0.0;\n for (float k = 0.0; k < n; k += "
     "1.0) { a += 1.0; }\n return float4(a); }",
     "main", F, "line 3: the condition of a 'for' loop compares its counter 'k' with a constant"},
    {"loop by a uniform step",
     "float4 main(uniform int n) : COLOR {\n for (int i = 0; i < 4; i += n) {}\n return float4(0); "
     "}",
     "main", F, "line 2: the step of a 'for' loop changes its counter 'i' by a constant"},
    {"loop counter changed in the body",
     "float4 main() : COLOR {\n for (int i = 0; i < 4; i++) {\n i += 1; }\n return float4(0); }",
     "main", F, "line 3: 'i' counts the loop and cannot be changed in it"},
    {"loop counter as an out argument",
     "void set(out int y) { y = 1; }\nfloat4 main() : COLOR {\n for (int i = 0; i < 4; i++) { "
     "set(i); }\n return float4(0); }",
     "main", F, "line 3: 'i' counts the loop and cannot be changed in it"},
    {"loop longer than the driver runs",
     "float4 main() : COLOR {\n for (int i = 0; i < 65536; i++) {}\n return float4(0); }", "main",
     F, "line 2: the loop runs more than 65535 times, after which the GLSL driver stops a loop"},
    {"loop that never ends",
     "float4 main() : COLOR {\n for (int i = 0; i < 4; i--) {}\n return float4(0); }", "main", F,
     "line 2: the loop never ends"},
    {"loop by an inexact float step",
     "float4 main() : COLOR {\n for (float k = 0.0; k < 1.0; k += 0.1) {}\n return float4(0); }",
     "main", F, "line 2: the counter of the loop takes values a float does not hold exactly"},
    {"sampler local",
     "float4 main(uniform samplerRECT s) : COLOR { samplerRECT t = s; return "
     "float4(0); }",
     "main", F, "a local variable cannot be of type 'samplerRECT'"},
};

// The last argument builds each test's name from the row's description. GoogleTest needs these
// names to be unique within the suite, so a new row needs a description that still differs from
// the others after the replacement.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorRejects, testing::ValuesIn(kRejectCases),
                         [](const testing::TestParamInfo<RejectCase>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "file-level variable" becomes file_level_variable. The cast is
                                 // needed because isalnum is undefined for a negative char.
                                 if (!isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(Translator, DeepNestingFailsInsteadOfExhaustingTheStack) {
    // Without a limit, a parser that calls itself for every level would use up the stack at this
    // depth and end the whole test process.
    const int depth = 100000;
    // The three sources reach the recursion by different ways: parenthesised expressions, nested
    // blocks and prefix operators. Each needs the limit, since a guard on one of them would not
    // stop the others.
    const std::string parens =
        "const float k = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
    const std::string blocks = "void f() " + std::string(depth, '{') + std::string(depth, '}');
    const std::string unary = "const float k = " + std::string(depth, '!') + "1;";
    for (const std::string& source : {parens, blocks, unary}) {
        // Two of the sources define no function f at all. The nesting is reported all the same,
        // because parsing fails before the entry is looked up.
        const cgrt::Translation t = translate(source, "f", Stage::Fragment);
        EXPECT_FALSE(t.ok);
        EXPECT_NE(t.log.find("nesting deeper than"), std::string::npos) << t.log;
    }
}

TEST(Translator, EveryPrefixAndByteFlipOfAProgramEndsCleanly) {
    // A crash or an out-of-bounds read (under a sanitizer) fails this test;
    // every input must end either in GLSL or in a log line.
    const std::string source = kLibrary;
    // The vertex entry is asked for as a fragment program too, so even the complete file ends in a
    // log for it: POSITION is not an input of a fragment entry.
    const char* const entries[] = {"sumVekVek", "passVertex"};
    // The range includes both ends, the empty text and the whole file. In between, the cut falls
    // inside every token, comment and block once.
    for (size_t n = 0; n <= source.size(); ++n) {
        for (const char* entry : entries) {
            const cgrt::Translation t = translate(source.substr(0, n), entry, Stage::Fragment);
            // Whether a damaged program is still accepted is left open; what counts is that a
            // success has GLSL text and a failure has a message. The number printed is the length
            // of the prefix.
            EXPECT_TRUE(t.ok ? !t.glsl.empty() : !t.log.empty()) << n;
        }
    }
    // These bytes change the structure most: they open or close blocks, calls, comments and
    // directives, end statements, or turn numbers into malformed ones. The first and last lie
    // outside the characters the language knows.
    const char flips[] = {'\0', '{', '}', '(', ')', ';', '/', '*', '.', 'e', '#', '\xff'};
    for (size_t i = 0; i < source.size(); ++i) {
        for (const char flip : flips) {
            std::string mutated = source;
            // Each round damages one byte of a fresh copy, so failures do not add up and the
            // printed index is enough to reproduce one.
            mutated[i] = flip;
            const cgrt::Translation t = translate(mutated, "sumVekVek", Stage::Fragment);
            EXPECT_TRUE(t.ok ? !t.glsl.empty() : !t.log.empty()) << i;
        }
    }
}

// Included files from memory: the name is the path, and a file that is not
// in the map is missing.
cgrt::IncludeResolver inMemory(const std::map<std::string, std::string>& files) {
    // The map is captured by copy, so the resolver remains usable after the argument is gone.
    return [files](const std::string& name) {
        cgrt::IncludedFile f;
        const auto found = files.find(name);
        if (found == files.end()) {
            // With ok left unset, this text becomes the last part of the translator's message, as
            // in: cannot include "nope.cg": no such file.
            f.error = "no such file";
            return f;
        }
        f.ok = true;
        f.path = name;
        f.text = found->second;
        return f;
    };
}

const std::map<std::string, std::string> kIncludes = {
    {"helpers.cg",
     "// helpers\nconst float kOne = 1.0;\nfloat twice(float x) { return 2.0 * x; }\n"},
    {"more.cg", "#include \"helpers.cg\"\nfloat thrice(float x) { return x + twice(x); }\n"},
    {"self.cg", "\n#include \"self.cg\"\n"},
    {"a.cg", "#include \"b.cg\"\n"},
    {"b.cg", "\n\n#include \"a.cg\"\n"},
    {"typo.cg", "float f(float x)\n{\n    return x\n}\n"},
    {"deep0.cg", "#include \"deep1.cg\"\n"},
};

// Included files take the place of the directive; one included twice (here
// through more.cg) is read once, and lines after an include keep their numbers.
TEST(TranslatorInclude, IncludedDefinitionsAreUsableAndLinesStayThoseOfTheirFile) {
    // The second directive is indented and followed by a comment, both of which are allowed. The
    // entry uses kOne straight from helpers.cg and thrice from more.cg, which itself needs twice
    // from helpers.cg.
    const char* source =
        "#include \"helpers.cg\"\n"
        "   #include \"more.cg\"  // both\n"
        "float4 main() : COLOR\n{\n    return float4(thrice(kOne));\n}\n";
    const cgrt::Translation t = translate(source, "main", Stage::Fragment, inMemory(kIncludes));
    ASSERT_TRUE(t.ok) << t.log;
    // The position in this list is the source string number used in the #line directives, with 0
    // and an empty name for the program itself. The file helpers.cg appears once although two
    // directives ask for it; reading it twice would define kOne and twice a second time.
    EXPECT_EQ(t.files, (std::vector<std::string>{"", "helpers.cg", "more.cg"}));
    // The GLSL compiler counts helpers.cg as source string 1, more.cg as 2.
    for (const char* piece : {"#line 1 1\nconst float cg_kOne", "#line 1 2\nfloat cg_thrice",
                              "#line 4 0\n    return vec4(cg_thrice(cg_kOne));"}) {
        EXPECT_NE(t.glsl.find(piece), std::string::npos) << piece << "\n" << t.glsl;
    }
}

TEST(TranslatorInclude, BadIncludesNameTheFileAndLine) {
    const struct {
        const char* what;
        std::string source;
        const char* log;
    } cases[] = {
        {"missing file", "\n#include \"nope.cg\"\n",
         "line 2: cannot include \"nope.cg\": no such file"},
        {"includes itself", "#include \"self.cg\"\n",
         "line 2 of self.cg: circular #include: self.cg -> self.cg"},
        {"circle of two", "#include \"a.cg\"\n",
         "line 3 of b.cg: circular #include: a.cg -> b.cg -> a.cg"},
        {"name defined twice across files",
         "#include \"helpers.cg\"\n\nfloat twice() { return 1; }\n",
         "line 3: 'twice' is already defined at line 3 of helpers.cg"},
        {"error inside an included file", "#include \"typo.cg\"\n",
         "line 3 of typo.cg: expected ';' after the return statement, found '}'"},
        {"path instead of a name", "#include \"../etc/passwd\"\n",
         "line 1: #include \"../etc/passwd\": name a file"},
        {"no quotes", "#include <helpers.cg>\n",
         "line 1: #include needs a file name in double quotes"},
        {"unclosed name", "#include \"helpers.cg\n", "line 1: #include needs a file name"},
        {"text after the name", "#include \"helpers.cg\" x\n",
         "line 1: unexpected text after #include"},
        {"other directive", "\n#define X 1\n", "line 2: preprocessor directives are not supported"},
        {"not at the start of a line", "float x; #include \"helpers.cg\"\n",
         "line 1: preprocessor directives are not supported"},
        {"too deep", "#include \"deep0.cg\"\n", "#include nested deeper than 16 files"},
    };
    // deepN.cg includes deepN+1.cg, without end.
    std::map<std::string, std::string> files = kIncludes;
    // The chain goes one file past kMaxIncludeDepth, so the depth limit ends it and not the file
    // missing at its far end. No file occurs twice, so the check for circles does not stop it
    // either.
    for (int i = 1; i <= cgrt::kMaxIncludeDepth + 1; ++i) {
        files["deep" + std::to_string(i) + ".cg"] =
            "#include \"deep" + std::to_string(i + 1) + ".cg\"\n";
    }
    for (const auto& c : cases) {
        // The extended map holds all of kIncludes as well, so one resolver serves every row.
        const cgrt::Translation t = translate(c.source, "main", Stage::Fragment, inMemory(files));
        EXPECT_FALSE(t.ok) << c.what;
        EXPECT_NE(t.log.find(c.log), std::string::npos) << c.what << ": " << t.log;
    }
    // Without a resolver nothing can be included.
    EXPECT_NE(translate("#include \"helpers.cg\"\n", "main", Stage::Fragment)
                  .log.find("line 1: cannot include \"helpers.cg\""),
              std::string::npos);
}

// What the translator hands to the GLSL compiler is bounded: the compiler
// recurses once per operator, and a chain of some 19,000 terms or 30,000
// swizzles overflows its stack.
TEST(TranslatorBounds, LongChainsAndHugeProgramsAreRefusedWithTheirLine) {
    auto repeat = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) {
            s += piece;
        }
        return s;
    };
    auto inMain = [](const std::string& expression) {
        return "float4 main(float4 v : COLOR) : COLOR\n{\n    float4 x = " + expression +
               ";\n    return x;\n}\n";
    };
    // Taken from the translator's own limit, so the rows just at and just above it move along when
    // it changes. The message texts with 1000 written out do not.
    const int terms = cgrt::kMaxTerms;
    // The first v is a term itself, so terms - 1 repetitions make a chain exactly as long as
    // allowed and one more is refused. Wrapping a chain in calls of max does not start a new
    // count, but a new statement does. In the last row no single expression is too long: 400
    // statements, each just within the limit, are refused because of the size of the GLSL text
    // they become.
    const struct {
        const char* what;
        std::string source;
        const char* log;  // empty: accepted
    } cases[] = {
        {"longest chain", inMain("v" + repeat(" + v", terms - 1)), ""},
        {"one term more", inMain("v" + repeat(" + v", terms)),
         "line 3: an expression of more than 1000 terms"},
        {"20,000 terms", inMain("v" + repeat("+1.0", 20000)), "line 3: an expression of more than"},
        {"terms in nested calls count",
         inMain(repeat("max(v, ", 20) + "v" + repeat(" * v", terms) + repeat(")", 20)),
         "line 3: an expression of more than"},
        {"each statement counts anew",
         inMain("v" + repeat(" - v", terms - 1) + ";\n    x = v" + repeat(" - v", terms - 2)), ""},
        {"four swizzles", inMain("v.xyzw.wzyx.xyzw.rgba"), ""},
        {"five swizzles", inMain("v.xyzw.wzyx.xyzw.rgba.x"), "line 3: more than 4 swizzles"},
        {"30,000 swizzles", inMain("v" + repeat(".xyzw", 30000)), "line 3: more than 4 swizzles"},
        {"postfix chain", inMain("v" + repeat("++", 100)),
         "line 3: more than 4 swizzles and ++ or --"},
        // mod(a, b) is five times as long as a % b.
        {"translation too large",
         inMain("v" + repeat(" - v" + repeat("%v", terms - 3) + ";\n    x = v", 400)),
         "the translated program is larger than"},
    };
    for (const auto& c : cases) {
        const cgrt::Translation t = translate(c.source, "main", Stage::Fragment);
        // An accepted row checks only that the translation succeeds; its log is printed if it does
        // not.
        if (*c.log == '\0') {
            EXPECT_TRUE(t.ok) << c.what << ": " << t.log;
        } else {
            EXPECT_FALSE(t.ok) << c.what;
            EXPECT_NE(t.log.find(c.log), std::string::npos) << c.what << ": " << t.log;
        }
    }
}

// Programs whose every expression is small but which the GLSL compiler
// cannot survive once it has inlined every call and folded every value used
// once into its user: each is refused, on the line of the function that
// passes the bound, while a smaller one of the same shape is translated.
TEST(TranslatorBounds, WhatTheCompilerBuildsAfterInliningIsBounded) {
    // Both message texts take their numbers from the translator's constants. The sizes in the
    // table do not: they are chosen to lie on either side of the present bounds and have to be
    // worked out anew if a bound changes.
    const std::string terms = "more than " + std::to_string(cgrt::kMaxInlinedTerms) + " terms";
    const std::string chain =
        "chain of more than " + std::to_string(cgrt::kMaxDependencyChain) + " operations";
    const std::string kSixOperations =
        "float sixth(float x) { return x * x * x * x * x * x * x; }\n";
    const struct {
        const char* what;
        // A loop counts its body once per iteration. With three operations in the body, 1600
        // iterations come to about 4800 operations and 1700 to about 5100, on either side of the
        // bound. A call of sixth and its assignment make seven: after a chain of 3001, 200
        // iterations reach 3001 + 1400 = 4401 and pass, 300 reach 3001 + 2100 = 5101 and do not.
        // Nested loops multiply, so 150 times 150 is 22500 iterations.
        std::string source;
        std::string log;  // empty: accepted
    } cases[] = {
        {"9 functions calling the one before twice", functionsCallingTheOneBefore(9, 2), ""},
        {"12 functions calling the one before twice", functionsCallingTheOneBefore(12, 2),
         "line 45: 'f11' brings the program to " + terms},
        {"6 functions calling the one before four times", functionsCallingTheOneBefore(6, 4),
         "line 25: 'f6' brings the program to " + terms},
        {"120 functions calling the one before", functionsCallingTheOneBefore(120, 1), ""},
        {"800 functions calling the one before", functionsCallingTheOneBefore(800, 1),
         "brings the program to " + terms},
        {"1500 locals each from the one before", localsEachFromTheOneBefore(1500), ""},
        {"8000 locals each from the one before", localsEachFromTheOneBefore(8000),
         "line 1: 'main' computes a " + chain},
        // Two operations a statement: 2000 come to 4000, 3000 to 6000.
        {"2000 intrinsic calls each on the one before",
         statementsEachNeedingTheOneBefore(2000, "a = sqrt(a);"), ""},
        {"3000 intrinsic calls each on the one before",
         statementsEachNeedingTheOneBefore(3000, "a = sqrt(a);"), "'main' computes a " + chain},
        {"3000 constructors each of the one before",
         statementsEachNeedingTheOneBefore(3000, "a = float(a);"), "'main' computes a " + chain},
        {"3000 conditions each on the one before",
         statementsEachNeedingTheOneBefore(3000, "if (a > 0.0) { a = 1.0; }"),
         "'main' computes a " + chain},
        // grow's chain is 3.
        {"2000 inout arguments each from the one before",
         statementsEachNeedingTheOneBefore(2000, "grow(a);",
                                           "void grow(inout float y) { y = y * 1.01 + 1.0; }\n"),
         "line 2: 'main' computes a " + chain},
        // An iteration computes three operations on a, each on the one before.
        {"a loop of 1600 each from the one before",
         loopInMain("int i = 0; i < 1600; i++", "a = a * 1.01 + 1.0;"), ""},
        {"a loop of 1700 each from the one before",
         loopInMain("int i = 0; i < 1700; i++", "a = a * 1.01 + 1.0;"),
         "'main' computes a " + chain},
        // The chain of 3001 before the loop is not counted again after it.
        {"a loop of 300 after 1000 statements each from the one before",
         loopAfterTheOneBefore(1000, 300, "a = a * 1.01 + 1.0;"), ""},
        // The condition and the step of an empty loop are five terms, counted
        // twice: in the entry and in main(), which inlines it.
        {"a loop of 9000 empty iterations", loopInMain("int i = 0; i < 9000; i++", ";"), ""},
        {"a loop of 12000 empty iterations", loopInMain("int i = 0; i < 12000; i++", ";"),
         "line 1: 'main' brings the program to " + terms},
        // The condition runs once more than the body, for the test that ends
        // the loop: 9997 iterations come to 100006 terms.
        {"a loop of 9996 empty iterations", loopInMain("int i = 0; i < 9996; i++", ";"), ""},
        {"a loop of 9997 empty iterations", loopInMain("int i = 0; i < 9997; i++", ";"),
         "line 1: 'main' brings the program to " + terms},
        {"150 times a loop of 150",
         loopInMain("int i = 0; i < 150; i++", "for (int j = 0; j < 150; j++) {}"),
         "line 1: 'main' brings the program to " + terms},
        // Each float declared is two terms, once per iteration of both loops.
        {"80 times a loop of 80 declaring a float",
         loopInMain("int i = 0; i < 80; i++", "for (int j = 0; j < 80; j++) { float b; }"), ""},
        {"80 times a loop of 80 declaring two floats",
         loopInMain("int i = 0; i < 80; i++", "for (int j = 0; j < 80; j++) { float b, d; }"),
         "line 1: 'main' brings the program to " + terms},
        // An iteration is the six operations of sixth and the assignment.
        {"a loop of 700 calling a chain of 6",
         kSixOperations + loopInMain("int i = 0; i < 700; i++", "a = sixth(a);"), ""},
        {"a loop of 1200 calling a chain of 6",
         kSixOperations + loopInMain("int i = 0; i < 1200; i++", "a = sixth(a);"),
         "line 2: 'main' computes a " + chain},
        // A call on a value from before the loop counts all the same, from
        // the chain of 3001 the loop starts from.
        {"a loop of 200 calling a chain of 6 after 1000 statements",
         loopAfterTheOneBefore(1000, 200, "a = sixth(c.x);", kSixOperations), ""},
        {"a loop of 300 calling a chain of 6 after 1000 statements",
         loopAfterTheOneBefore(1000, 300, "a = sixth(c.x);", kSixOperations),
         "'main' computes a " + chain},
        // Nine terms a constant, five for k0: k1111, on line 1112, passes 10000.
        {"1100 constants each from the one before", constantsEachFromTheOneBefore(1100), ""},
        {"1200 constants each from the one before", constantsEachFromTheOneBefore(1200),
         "line 1112: the file-level constants come to more than 10000 terms"},
    };
    // All rows are only translated, not compiled, so even the programs that a GLSL compiler could
    // not survive can be tried here. For the constants the sum is 5 + 9 * 1110 = 9995 terms up to
    // k1110 and 10004 with k1111.
    for (const auto& c : cases) {
        const cgrt::Translation t = translate(c.source, "main", Stage::Fragment);
        if (c.log.empty()) {
            EXPECT_TRUE(t.ok) << c.what << ": " << t.log;
        } else {
            EXPECT_FALSE(t.ok) << c.what;
            // The message must name the bound that was meant. A program refused for some other
            // reason, such as a mistake in the generated text, fails here although it was refused.
            EXPECT_NE(t.log.find(c.log), std::string::npos) << c.what << ": " << t.log;
        }
    }
}

}  // namespace
