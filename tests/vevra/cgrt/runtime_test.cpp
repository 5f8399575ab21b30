// The runtime on a real OpenGL context: program creation and its failures,
// parameter lookup, and passes drawn into float rectangle render targets the
// way the GPU solver draws them, read back texel by texel.
#include "vevra/cgrt/cg_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costly_programs.h"
#include "full_screen_quad.h"
#include "hidden_gl_window.h"
#include "language_forms.h"
#include "scratch_folder.h"

namespace {

// Draws small passes through the cg* runtime and compares the float texels read back with values
// worked out on the CPU. The fixture opens one hidden window for the suite and gives each test a
// runtime context and a 4 x 3 target. A drawing test loads a program, attaches textures to its
// samplers, sets its uniforms, binds it and enables its profile, then calls drawPass and readBack.
// Bound programs, textures and enabled profiles are state that drawPass takes as it finds it, so
// they must be in place before the call.
const std::string kPrograms = CGRT_TEST_PROGRAMS;
const std::string kPasses = kPrograms + "/passes.cg";

// Width and height differ, so a pass that mixes up columns and rows cannot give the expected
// texels.
constexpr int kWidth = 4;
constexpr int kHeight = 3;
constexpr int kTexels = kWidth * kHeight;

// Texels are four floats in memory order blue, green, red, alpha.
using Texels = std::vector<float>;

// The texture is the colour attachment of the fbo: what is drawn with the fbo bound lands in the
// texture, and readBack fetches it through the same fbo.
struct Target {
    GLuint texture;
    GLuint fbo;
};

// Leaves the new texture bound on whichever unit is active, replacing what was there, so the tests
// make their textures before they bind samplers. With null data the contents are undefined until
// something is drawn or cleared.
GLuint makeTexture(const Texels* data) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    // GL_RGBA32F stores floats without clamping them to 0..1, so negative values and values above
    // 1 survive. GL_BGRA makes the first float of each texel its blue component.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA32F, kWidth, kHeight, 0, GL_BGRA, GL_FLOAT,
                 data != nullptr ? data->data() : nullptr);
    // Nearest filtering returns one stored texel unblended, which the exact comparisons in the
    // tests rely on. The minifying filter has to be set too, as its default is not nearest.
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    return texture;
}

// The framebuffer stays bound on return; drawPass and readBack bind their target again and so do
// not depend on that.
Target makeTarget() {
    Target t{makeTexture(nullptr), 0};
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, t.texture,
                           0);
    return t;
}

// A pass over the whole target, which starts out far from every value the tests draw.
void drawPass(const Target& target) {
    // Only the target, the clear and the quad are set up here. Which programs run and what the
    // samplers read is up to the caller.
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glClearColor(-7, -7, -7, -7);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFullScreenQuad(kWidth, kHeight);
}

// Reads in the same component order and row order as makeTexture uploads, so float i of the result
// can be compared directly with float i of an input.
Texels readBack(const Target& target) {
    Texels texels(4 * kTexels);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_FLOAT, texels.data());
    return texels;
}

// Texel (c, r) of a 4 x 3 texture: float k is 10 * (c + 4 r) + k - 15, so
// values are distinct, negative and above 1.
Texels pattern(float scale) {
    Texels t(4 * kTexels);
    for (int i = 0; i < 4 * kTexels; ++i) {
        // Float 7 is component 3 of texel 1: 10 * 1 + 3 - 15 = -2. At scale 1 the values run from
        // -15 to 98, all small integers that a float holds exactly.
        t[i] = scale * static_cast<float>(10 * (i / 4) + i % 4 - 15);
    }
    return t;
}

// The same colour in every texel, given blue first as in memory. A uniform set to (1, 2, 3, 4) is
// red first, so a pass that returns it reads back as texel(3, 2, 1, 4).
Texels texel(float blue, float green, float red, float alpha) {
    Texels t;
    for (int i = 0; i < kTexels; ++i) {
        t.insert(t.end(), {blue, green, red, alpha});
    }
    return t;
}

// Every test starts with a fresh runtime context and target but shares the OpenGL context with the
// others of the suite. What a test enables there would reach the next one if TearDown did not
// switch it off.
class Runtime : public testing::Test {
  protected:
    static void SetUpTestSuite() { openHiddenGlWindow(); }

    void SetUp() override {
        m_context = cgCreateContext();
        ASSERT_NE(m_context, nullptr);
        m_target = makeTarget();
    }

    // Disabling both profiles brings the following test back to fixed function. The two error
    // checks then apply to all that the test did, so a test that provokes a runtime error has to
    // collect it with cgGetError itself.
    void TearDown() override {
        cgGLDisableProfile(CG_PROFILE_VP40);
        cgGLDisableProfile(CG_PROFILE_FP40);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    }

    // Creates and loads a program but neither binds it nor enables its profile; the tests do that
    // in the order they want to try. The check is an EXPECT because an ASSERT cannot stand in a
    // function that returns a value, so callers may receive null.
    CGprogram load(const std::string& file, CGprofile profile, const char* entry) {
        CGprogram p =
            cgCreateProgramFromFile(m_context, CG_SOURCE, file.c_str(), profile, entry, nullptr);
        // The message is evaluated only on failure. It then takes the pending error, so TearDown
        // does not report the same one again.
        EXPECT_NE(p, nullptr) << cgGetErrorString(cgGetError());
        cgGLLoadProgram(p);
        return p;
    }

    // The unit is made active first because the bind acts on the active unit. It is still active
    // on return, so a later glBindTexture would land on it unless the caller selects another one.
    static void bindSampler(CGparameter sampler, GLenum unit, GLuint texture) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        cgGLSetTextureParameter(sampler, texture);
        cgGLEnableTextureParameter(sampler);
    }

    CGcontext m_context = nullptr;
    Target m_target{};
};

TEST_F(Runtime, ProfilesAndContexts) {
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_VERTEX), CG_PROFILE_VP40);
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_FRAGMENT), CG_PROFILE_FP40);
    EXPECT_NE(cgCreateContext(), m_context);
}

TEST_F(Runtime, NamedParametersAreTheUniformsOfTheEntry) {
    CGprogram p = load(kPasses, CG_PROFILE_FP40, "sumScaled");
    // The name "unused" must be found although the GLSL compiler drops that uniform, so the lookup
    // goes by the entry's parameter list and not by what the linked program kept.
    for (const char* name : {"v0", "v1", "size", "gain", "unused"}) {
        EXPECT_NE(cgGetNamedParameter(p, name), nullptr) << name;
    }
    // A varying, a uniform of another entry, a helper's parameter, no name.
    for (const char* name : {"coords", "value", "v", "nope", ""}) {
        EXPECT_EQ(cgGetNamedParameter(p, name), nullptr) << name;
    }
    // Setting what the compiler dropped, or nothing at all, is harmless.
    cgGLSetParameter2f(cgGetNamedParameter(p, "unused"), 1, 2);
    // Nothing is compared here: the calls must return, and TearDown then sees that neither OpenGL
    // nor the runtime holds an error.
    cgGLSetParameter1f(nullptr, 1);
    cgGLSetParameter2f(nullptr, 1, 2);
    cgGLSetParameter4f(nullptr, 1, 2, 3, 4);
    cgGLSetTextureParameter(nullptr, 1);
    cgGLEnableTextureParameter(nullptr);
}

TEST_F(Runtime, FailuresGiveNullAndATextNamingTheFile) {
    // An argument list ends with a null pointer, so this is a list of one argument.
    const char* const someArgs[] = {"-O3", nullptr};
    // Chains that once overflowed the GLSL compiler's stack (a crash of the
    // process) and a file that includes one that is not there.
    const ScratchFolder folder;
    auto repeated = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) {
            s += piece;
        }
        return s;
    };
    const std::string longChain =
        folder.write("chain.cg", "float4 main() : COLOR\n{\n    return float4(1.0" +
                                     repeated("+1.0", 20000) + ");\n}\n");
    const std::string longSwizzle =
        folder.write("swizzle.cg", "float4 main(float4 c : COLOR) : COLOR\n{\n    return c" +
                                       repeated(".xyzw", 30000) + ";\n}\n");
    const std::string includesMissing =
        folder.write("includes.cg", "// helpers\n#include \"nosuch.cg\"\n");
    // Every string of text must occur somewhere in the error text, so a row can ask for the file
    // name and the line apart from each other.
    const struct {
        std::string file;
        const char* entry;
        const char* const* args;
        std::vector<std::string> text;
    } cases[] = {
        {kPrograms + "/missing.cg", "main", nullptr, {"/missing.cg: cannot open the file"}},
        {kPrograms + "/broken.cg",
         "main",
         nullptr,
         {"/broken.cg: line 5: 'discard' is not supported"}},
        // The GLSL compiler's own log, with the line of the program file.
        {kPrograms + "/type_error.cg",
         "main",
         nullptr,
         {"/type_error.cg: the GLSL compiler failed", "\nline 4: error: "}},
        {kPrograms + "/type_error.cg",
         "main",
         nullptr,
         {"line 4: error: initializer of type float2 cannot be assigned to variable of type "
          "float3"}},
        // After an #include the lines are the program file's again.
        {kPrograms + "/uses_helper.cg",
         "main",
         nullptr,
         {"/uses_helper.cg: the GLSL compiler failed:\nline 5: error: initializer of type float2 "
          "cannot be assigned to variable of type float3"}},
        {longChain, "main", nullptr, {"chain.cg: line 3: an expression of more than 1000 terms"}},
        {longSwizzle, "main", nullptr, {"swizzle.cg: line 3: more than 4 swizzles"}},
        {includesMissing,
         "main",
         nullptr,
         {"includes.cg: line 2: cannot include \"nosuch.cg\": there is no such file in the "
          "working directory"}},
        {kPasses, "nope", nullptr, {"passes.cg: the entry 'nope' is not a function"}},
        {kPasses,
         "constant",
         const_cast<const char**>(someArgs),
         {"compiler arguments are not supported"}},
    };
    for (const auto& c : cases) {
        // A context of its own, so the text lists this case's failure only.
        CGcontext context = cgCreateContext();
        // The folder is set on a context, so each new one needs it again, and before the program
        // that uses it is created.
        cgSetIncludeFolder(context, kPrograms.c_str());
        CGprogram p = cgCreateProgramFromFile(context, CG_SOURCE, c.file.c_str(), CG_PROFILE_FP40,
                                              c.entry, const_cast<const char**>(c.args));
        EXPECT_EQ(p, nullptr) << c.file;
        const CGerror error = cgGetError();
        EXPECT_NE(error, CG_NO_ERROR);
        const std::string text = cgGetErrorString(error);
        for (const std::string& part : c.text) {
            EXPECT_NE(text.find(part), std::string::npos) << "text: " << text;
        }
        // Only the first row may mention missing.cg. Its name in a later text would mean that an
        // earlier failure had leaked into another context's report.
        if (c.file.find("missing.cg") == std::string::npos) {
            EXPECT_EQ(text.find("missing.cg"), std::string::npos) << "text: " << text;
        }
        // The call above already fetched this failure, so a second one must find nothing. This
        // also leaves no error for TearDown.
        EXPECT_EQ(cgGetError(), CG_NO_ERROR) << "cgGetError clears the error";
    }
}

TEST_F(Runtime, FragmentOnlyPassOverAFloatTarget) {
    CGprogram p = load(kPasses, CG_PROFILE_FP40, "sumScaled");
    // With v1 at half of v0 and a gain of -2.5 the first float is -15 - 2.5 * -7.5 = 3.75. All
    // values are multiples of a quarter, so the comparison can be exact.
    const Texels v0 = pattern(1), v1 = pattern(0.5f), decoy = texel(99, 99, 99, 99);
    const GLuint t0 = makeTexture(&v0), t1 = makeTexture(&v1), tDecoy = makeTexture(&decoy);

    cgGLBindProgram(p);
    cgGLEnableProfile(CG_PROFILE_FP40);
    bindSampler(cgGetNamedParameter(p, "v0"), GL_TEXTURE0, t0);
    // A non-zero unit, with another texture on the unit between.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_RECTANGLE, tDecoy);
    // The second sampler sits on unit 2 with the decoy on unit 1. A runtime that numbered samplers
    // 0, 1 in order instead of using their units would read the 99s.
    bindSampler(cgGetNamedParameter(p, "v1"), GL_TEXTURE2, t1);
    glActiveTexture(GL_TEXTURE0);
    cgGLSetParameter2f(cgGetNamedParameter(p, "size"), kWidth, kHeight);
    cgGLSetParameter1f(cgGetNamedParameter(p, "gain"), -2.5f);
    drawPass(m_target);

    const Texels out = readBack(m_target);
    for (int i = 0; i < 4 * kTexels; ++i) {
        EXPECT_EQ(out[i], v0[i] - 2.5f * v1[i]) << "float " << i;
    }
}

TEST_F(Runtime, VertexAndFragmentProgramsAreEnabledIndependently) {
    CGprogram vertex = load(kPasses, CG_PROFILE_VP40, "mirrorVertex");
    CGprogram fragment = load(kPasses, CG_PROFILE_FP40, "sumScaled");
    // With zeros in v1 the term with the gain drops out, so the gain can stay unset and the output
    // is v0 itself, moved only by the vertex program.
    const Texels v0 = pattern(1), zero = texel(0, 0, 0, 0);
    const GLuint t0 = makeTexture(&v0), tZero = makeTexture(&zero);
    bindSampler(cgGetNamedParameter(fragment, "v0"), GL_TEXTURE0, t0);
    bindSampler(cgGetNamedParameter(fragment, "v1"), GL_TEXTURE1, tZero);
    glActiveTexture(GL_TEXTURE0);
    cgGLSetParameter2f(cgGetNamedParameter(fragment, "size"), kWidth, kHeight);
    cgGLSetParameter1f(cgGetNamedParameter(vertex, "mirror"), 1);

    // Enable then bind for the vertex side, bind then enable for the fragment side.
    cgGLEnableProfile(CG_PROFILE_VP40);
    cgGLBindProgram(vertex);
    cgGLBindProgram(fragment);
    cgGLEnableProfile(CG_PROFILE_FP40);
    drawPass(m_target);
    const Texels mirrored = readBack(m_target);

    // The vertex profile off: the same fragment program after fixed-function vertices.
    cgGLDisableProfile(CG_PROFILE_VP40);
    drawPass(m_target);
    const Texels plain = readBack(m_target);

    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const int i = 4 * (c + kWidth * r);
            // The mirror turns both axes: the texel at column 0, row 0 must show column 3, row 2,
            // so index 0 is compared with 4 * (3 + 4 * 2) = 44.
            const int m = 4 * ((kWidth - 1 - c) + kWidth * (kHeight - 1 - r));
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(mirrored[i + k], v0[m + k]) << c << "," << r;
                EXPECT_EQ(plain[i + k], v0[i + k]) << c << "," << r;
            }
        }
    }
}

TEST_F(Runtime, ValuesBelongToTheirProgramAndPersist) {
    // Two programs from the same entry have their own copies of "value". The one belonging to a is
    // set while nothing is bound, the one belonging to b while b is bound, and each must show up
    // only in its own program.
    CGprogram a = load(kPasses, CG_PROFILE_FP40, "constant");
    CGprogram b = load(kPasses, CG_PROFILE_FP40, "constant");
    CGparameter va = cgGetNamedParameter(a, "value");
    CGparameter vb = cgGetNamedParameter(b, "value");
    cgGLSetParameter4f(va, 1, 2, 3, 4);  // before any program is bound
    cgGLEnableProfile(CG_PROFILE_FP40);
    cgGLBindProgram(b);
    cgGLSetParameter4f(vb, 5, 6, 7, 8);

    // Binds on every call, as the programs alternate and drawPass uses whichever is bound.
    const auto drawWith = [&](CGprogram p) {
        cgGLBindProgram(p);
        drawPass(m_target);
        return readBack(m_target);
    };
    EXPECT_EQ(drawWith(a), texel(3, 2, 1, 4));
    EXPECT_EQ(drawWith(b), texel(7, 6, 5, 8));
    // Set while the other is bound; fewer components keep the rest.
    cgGLSetParameter2f(va, 9, 10);
    EXPECT_EQ(drawWith(b), texel(7, 6, 5, 8));
    // Setting two components turns (1, 2, 3, 4) into (9, 10, 3, 4), which reads back blue first as
    // 3, 10, 9, 4.
    EXPECT_EQ(drawWith(a), texel(3, 10, 9, 4));
}

TEST_F(Runtime, DisablingTheProfileReturnsToFixedFunction) {
    CGprogram p = load(kPasses, CG_PROFILE_FP40, "constant");
    cgGLSetParameter4f(cgGetNamedParameter(p, "value"), 1, 2, 3, 4);
    cgGLBindProgram(p);
    cgGLEnableProfile(CG_PROFILE_FP40);
    cgGLDisableProfile(CG_PROFILE_FP40);
    // Red 0.25 and blue 0.75 trade places in memory order. The colour is told apart from the
    // program's value (1, 2, 3, 4), so the pass shows which of the two ran.
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    drawPass(m_target);
    const Texels fixed = readBack(m_target);
    const Texels expected = texel(0.75f, 0.5f, 0.25f, 1);
    for (int i = 0; i < 4 * kTexels; ++i) {
        // Fixed function interpolates the vertex colour, which need not come out bit for bit,
        // hence the tolerance.
        EXPECT_NEAR(fixed[i], expected[i], 1e-3) << i;
    }
    // The program stays bound: enabling the profile again runs it.
    cgGLEnableProfile(CG_PROFILE_FP40);
    drawPass(m_target);
    EXPECT_EQ(readBack(m_target), texel(3, 2, 1, 4));
}

TEST_F(Runtime, EnablingASamplerBindsItsTextureOnItsUnit) {
    CGprogram p = load(kPasses, CG_PROFILE_FP40, "sumScaled");
    const Texels v0 = pattern(1), zero = texel(0, 0, 0, 0), decoy = texel(99, 99, 99, 99);
    const GLuint t0 = makeTexture(&v0), tZero = makeTexture(&zero), tDecoy = makeTexture(&decoy);
    CGparameter s0 = cgGetNamedParameter(p, "v0");
    glActiveTexture(GL_TEXTURE3);
    cgGLSetTextureParameter(s0, t0);
    glBindTexture(GL_TEXTURE_RECTANGLE, tDecoy);  // what was on unit 3 before
    glActiveTexture(GL_TEXTURE0);
    // Unit 0 is active here, while the texture was set with unit 3 active and the decoy was bound
    // there afterwards. If the sampler still read the decoy, the result would be made of 99s.
    cgGLEnableTextureParameter(s0);
    bindSampler(cgGetNamedParameter(p, "v1"), GL_TEXTURE1, tZero);
    cgGLSetParameter2f(cgGetNamedParameter(p, "size"), kWidth, kHeight);
    cgGLBindProgram(p);
    cgGLEnableProfile(CG_PROFILE_FP40);
    drawPass(m_target);
    EXPECT_EQ(readBack(m_target), v0);
}

TEST_F(Runtime, EveryPromisedFormCompilesAndComputesItsValue) {
    const ScratchFolder folder;
    cgGLEnableProfile(CG_PROFILE_FP40);
    for (const LanguageForm& form : kLanguageForms) {
        // Each form overwrites the same file, which works because its program is created before
        // the next round writes.
        const std::string file = folder.write("form.cg", std::string(form.source) + kFormEntry);
        CGprogram p = cgCreateProgramFromFile(m_context, CG_SOURCE, file.c_str(), CG_PROFILE_FP40,
                                              "main", nullptr);
        ASSERT_NE(p, nullptr) << form.what << ": " << cgGetErrorString(cgGetError());
        cgGLLoadProgram(p);
        cgGLSetParameter1f(cgGetNamedParameter(p, "x"), kFormInput);
        cgGLBindProgram(p);
        drawPass(m_target);
        // The entry returns float4(g(x)), the same value in all four components, so the first
        // float of the first texel is enough.
        EXPECT_EQ(readBack(m_target)[0], form.value) << form.what;
    }
}

// Programs of each shape at or near the largest that the runtime's bound on
// inlined size and chains of values lets through compile; past it they took
// the compiler minutes, gigabytes or its stack.
TEST_F(Runtime, ProgramsNearTheCostBoundCompile) {
    // Calls multiply when they are inlined: nine functions calling twice hold f0 2^9 = 512 times,
    // five calling four times hold it 4^5 = 1024 times. The other two shapes grow in length
    // instead.
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"9 functions calling the one before twice", functionsCallingTheOneBefore(9, 2)},
        {"5 functions calling the one before four times", functionsCallingTheOneBefore(5, 4)},
        {"120 functions calling the one before", functionsCallingTheOneBefore(120, 1)},
        {"1600 locals each from the one before", localsEachFromTheOneBefore(1600)},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        // The checks inside load know nothing of the table, so the trace adds the shape's name to
        // their messages.
        SCOPED_TRACE(c.what);
        const std::string file = folder.write("costly.cg", c.source);
        EXPECT_NE(load(file, CG_PROFILE_FP40, "main"), nullptr);
    }
}

}  // namespace
