// Textures, render targets, the name pool, read-back and dumps, exercised on
// a real context: data goes up, through a fragment program, and back. The
// fragment programs of these tests are in programs/pass.cg. The dump text and
// its whole-file writing need no context.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "full_screen_quad.h"
#include "scratch_folder.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/dump_text.h"
#include "vevra/gpu/gl_error.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"
#include "vevra_gl_test.h"

// The calls of the runtime's two sampler entries, recorded on their way
// through: the test binary is linked with --wrap for both (CMakeLists.txt).
struct SamplerCall {
    std::string entry;
    CGparameter param;
    GLuint texture;
    bool operator==(const SamplerCall& other) const {
        return entry == other.entry && param == other.param && texture == other.texture;
    }
};
std::vector<SamplerCall> g_samplerCalls;

std::ostream& operator<<(std::ostream& out, const SamplerCall& call) {
    return out << call.entry << "(" << call.param << ", " << call.texture << ")";
}

extern "C" {
void __real__Z23cgGLSetTextureParameterP15CgParameterImplj(CGparameter param, GLuint texture);
void __real__Z26cgGLEnableTextureParameterP15CgParameterImpl(CGparameter param);
void __wrap__Z23cgGLSetTextureParameterP15CgParameterImplj(CGparameter param, GLuint texture);
void __wrap__Z26cgGLEnableTextureParameterP15CgParameterImpl(CGparameter param);

void __wrap__Z23cgGLSetTextureParameterP15CgParameterImplj(CGparameter param, GLuint texture) {
    g_samplerCalls.push_back({"set", param, texture});
    __real__Z23cgGLSetTextureParameterP15CgParameterImplj(param, texture);
}

void __wrap__Z26cgGLEnableTextureParameterP15CgParameterImpl(CGparameter param) {
    g_samplerCalls.push_back({"enable", param, 0});
    __real__Z26cgGLEnableTextureParameterP15CgParameterImpl(param);
}
}

namespace {

const std::string kPassFile = std::string(TEST_PROGRAM_DIR) + "/pass.cg";

class GpuLayerTest : public VevraGlTest {
  protected:
    void SetUp() override {
        VevraGlTest::SetUp();
        // Progress lines of textures and targets are not under test here.
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override {
        ::testing::internal::GetCapturedStdout();
        VevraGlTest::TearDown();
    }

    GLuint newFramebuffer() {
        GLuint fbo = 0;
        glGenFramebuffersEXT(1, &fbo);
        return fbo;
    }

    // A fragment program of pass.cg with the parameters "tex" and "size".
    std::unique_ptr<CGStruct> samplingProgram(const char* entry) {
        const char* names[] = {"tex", "size"};
        return std::make_unique<CGStruct>(nullptr, kPassFile.c_str(), nullptr, 0, names, 2, nullptr,
                                          entry);
    }

    // One pass: source bound as "tex" on unit 0, drawn over the whole target.
    void runPass(CGStruct& program, Draw& source, Draw& target) {
        target.setTarget();
        program.bindFragment();
        source.bindTexture(GL_TEXTURE0, &program.m_fragmentParams[0]);
        cgGLSetParameter2f(program.m_fragmentParams[1], static_cast<float>(target.m_width),
                           static_cast<float>(target.m_height));
        drawFullScreenQuad(target.m_width, target.m_height);
        program.disableFragment();
    }

    static std::vector<float> read(Draw& target) {
        std::vector<float> texels(4 * target.m_width * target.m_height);
        target.readBack(0, 0, target.m_width, target.m_height, GL_BGRA, GL_FLOAT, texels.data());
        return texels;
    }
};

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<uint32_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return bits;
}

TEST_F(GpuLayerTest, NamePoolDoublesAndHandsOutTheFreshBatchInOrder) {
    while (g_textureNameCursor < g_textureNameCapacity) {
        nextTextureName();
    }
    int capacity = g_textureNameCapacity;
    std::vector<GLuint> before(g_textureNames, g_textureNames + capacity);

    Tekstur next(kFloatTekstur, 1, 1);

    ASSERT_EQ(g_textureNameCapacity, 2 * capacity);
    EXPECT_EQ(g_textureNameCursor, capacity + 1);
    EXPECT_EQ(std::vector<GLuint>(g_textureNames, g_textureNames + capacity), before);
    EXPECT_EQ(next.getId(), g_textureNames[capacity]);
    std::vector<GLuint> all(g_textureNames, g_textureNames + 2 * capacity);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a name was given twice";
    EXPECT_TRUE(glIsTexture(next.getId()));
}

// The first float of a texel is blue, then green, red and alpha: a shader
// that weighs red by 1, green by 10, blue by 100 and alpha by 1000 sees the
// memory texel (1, 2, 3, 4) as red 3, green 2, blue 1, alpha 4.
TEST_F(GpuLayerTest, TexelsKeepTheirChannelsThroughAPassAndBack) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> data = {1, 2, 3, 4, -2.5f, 1e30f, -inf, std::nanf("")};
    Tekstur input(kFloatTekstur, data.data(), 2, 1);
    Tekstur copied(kFloatTekstur, 2, 1);
    Tekstur weighed(kFloatTekstur, 2, 1);
    GLuint fbo = newFramebuffer();
    DrawObject inputTarget(&input, fbo, GL_COLOR_ATTACHMENT0_EXT);
    DrawObject copyTarget(&copied, fbo, GL_COLOR_ATTACHMENT1_EXT);
    DrawObject weighTarget(&weighed, fbo, GL_COLOR_ATTACHMENT2_EXT);
    std::unique_ptr<CGStruct> copy = samplingProgram("copy");
    std::unique_ptr<CGStruct> weigh = samplingProgram("weigh");

    runPass(*copy, inputTarget, copyTarget);
    runPass(*weigh, inputTarget, weighTarget);

    EXPECT_EQ(bitsOf(read(inputTarget)), bitsOf(data));
    EXPECT_EQ(bitsOf(read(copyTarget)), bitsOf(data)) << "negatives, > 1, inf and NaN unclamped";
    std::vector<float> weighedTexel = read(weighTarget);
    EXPECT_EQ(std::vector<float>(weighedTexel.begin(), weighedTexel.begin() + 4),
              (std::vector<float>{100, 20, 3, 4000}));
}

// Three targets on one framebuffer: each pass writes only the attachment it
// selected, and each read-back reads only its own attachment.
TEST_F(GpuLayerTest, TargetsSharingAFramebufferAreWrittenAndReadSeparately) {
    const int width = 3, height = 2;
    std::vector<float> zero(4 * width * height, 0.0f);
    std::vector<float> source(4 * width * height);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<float>(i);
    }
    Tekstur inputTexture(kFloatTekstur, source.data(), width, height);
    Tekstur textures[3] = {{kFloatTekstur, zero.data(), width, height},
                           {kFloatTekstur, zero.data(), width, height},
                           {kFloatTekstur, zero.data(), width, height}};
    GLuint inputFbo = newFramebuffer();
    DrawObject input(&inputTexture, inputFbo, GL_COLOR_ATTACHMENT0_EXT);
    GLuint fbo = newFramebuffer();
    DrawObject targets[3] = {{&textures[0], fbo, GL_COLOR_ATTACHMENT0_EXT},
                             {&textures[1], fbo, GL_COLOR_ATTACHMENT1_EXT},
                             {&textures[2], fbo, GL_COLOR_ATTACHMENT2_EXT}};

    GLint bound = 0, attached = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo)
        << "the last DrawObject leaves its framebuffer bound";
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), textures[1].getId());
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));

    std::unique_ptr<CGStruct> copy = samplingProgram("copy");
    runPass(*copy, input, targets[1]);

    EXPECT_EQ(read(targets[0]), zero);
    EXPECT_EQ(read(targets[1]), source);
    EXPECT_EQ(read(targets[2]), zero);
    std::vector<float> corner(4);
    targets[1].readBack(2, 1, 1, 1, GL_BGRA, GL_FLOAT, corner.data());
    EXPECT_EQ(corner, std::vector<float>(source.end() - 4, source.end()));
}

// Binding a texture binds and enables it on the unit either way, and hands it
// to the runtime only when there is a sampler to hand it to: with a null
// handle the runtime is not called at all.
TEST_F(GpuLayerTest, BindingWithANullHandleBindsAndEnablesOnTheUnitAndLeavesTheRuntimeAlone) {
    Tekstur texture(kFloatTekstur, 1, 1);
    GLuint fbo = newFramebuffer();
    DrawObject target(&texture, fbo, GL_COLOR_ATTACHMENT0_EXT);
    const std::unique_ptr<CGStruct> program = samplingProgram("copy");
    CGparameter sampler = program->m_fragmentParams[0];
    ASSERT_NE(sampler, nullptr);
    const struct {
        const char* what;
        CGparameter handle;
        std::vector<SamplerCall> calls;
    } cases[] = {
        {"a sampler", sampler, {{"set", sampler, texture.getId()}, {"enable", sampler, 0}}},
        {"a null handle", nullptr, {}},
    };
    for (const auto& c : cases) {
        g_samplerCalls.clear();
        CGparameter handle = c.handle;
        target.bindTexture(GL_TEXTURE3, &handle);
        EXPECT_EQ(g_samplerCalls, c.calls) << c.what;

        GLint active = 0, name = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &name);
        EXPECT_EQ(active, GL_TEXTURE3) << c.what;
        EXPECT_EQ(static_cast<GLuint>(name), texture.getId()) << c.what;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) << c.what;
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glActiveTextureARB(GL_TEXTURE0);
    }
}

// Two pairs of the same file and entry: a value set on one stays with it
// while the other is set and drawn.
TEST_F(GpuLayerTest, ParameterValuesStayWithTheirProgram) {
    const char* names[] = {"value"};
    CGStruct first(nullptr, kPassFile.c_str(), nullptr, 0, names, 1, nullptr, "constant");
    CGStruct second(nullptr, kPassFile.c_str(), nullptr, 0, names, 1, nullptr, "constant");
    Tekstur texture(kFloatTekstur, 1, 1);
    DrawObject target(&texture, newFramebuffer(), GL_COLOR_ATTACHMENT0_EXT);
    auto drawWith = [&](CGStruct& program) {
        target.setTarget();
        program.bindFragment();
        drawFullScreenQuad(target.m_width, target.m_height);
        program.disableFragment();
        return read(target)[0];
    };

    cgGLSetParameter1f(first.m_fragmentParams[0], 1.0f);
    cgGLSetParameter1f(second.m_fragmentParams[0], 2.0f);
    EXPECT_EQ(drawWith(second), 2.0f);
    EXPECT_EQ(drawWith(first), 1.0f);
    EXPECT_EQ(drawWith(second), 2.0f);
}

// A small known texture read back and dumped: one line per row, records
// numbered by column from 0 on every line, three decimals, a tab and a space
// after every record.
TEST_F(GpuLayerTest, DumpOfATextureIsItsTextByteForByte) {
    const std::vector<float> data = {
        0,     0,       0,       0,          1, 2, 3, 4,  1,      0.5f, -2,    0,
        -1.5f, 0.0004f, 0.0005f, 12345.678f, 7, 8, 9, 10, -0.25f, 100,  1e-7f, -0.0004f,
    };
    Tekstur texture(kFloatTekstur, data.data(), 3, 2);
    DrawObject target(&texture, newFramebuffer(), GL_COLOR_ATTACHMENT0_EXT);
    std::vector<float> buffer(data.size(), -1.0f);
    ScratchFolder dir(ScratchFolder::kAsWorkingDirectory);
    std::filesystem::create_directory("ut-filer");
    dir.write("ut-filer/T.txt", "an earlier, longer dump that must be replaced\n\n\n");

    lesTekstur(target.m_fbo, target.m_attachment, 3, 2, buffer.data());
    skrivTekstur("T.txt", 3, 2, buffer.data());

    EXPECT_EQ(buffer, data);
    EXPECT_EQ(dir.read("ut-filer/T.txt"),
              "0(0.000 0.000 0.000 0.000)\t 1(1.000 2.000 3.000 4.000)\t "
              "2(1.000 0.500 -2.000 0.000)\t \n"
              "0(-1.500 0.000 0.001 12345.678)\t 1(7.000 8.000 9.000 10.000)\t "
              "2(-0.250 100.000 0.000 -0.000)\t \n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ut-filer/T.txt.tmp"));
}

// The dump's own float formatting against printf's "%3.3lf" of the same
// value: every special value, exact ties (odd multiples of 1/16, which end
// in a 5 at the fourth decimal), both sides of the integer path's limit,
// values of every exponent a dump holds, and random bit patterns of all
// kinds. A few million values in all.
TEST(DumpText, FixedThreeDecimalsAreWhatPrintfWrites) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::signaling_NaN(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 0.0005f,
                                 -0.0005f,
                                 0.0004999f,
                                 2147483648.0f,
                                 std::nextafter(2147483648.0f, 0.0f),
                                 std::nextafter(2147483648.0f, 1e10f)};
    for (int k = 1; k < (1 << 21); k += 2) {
        values.push_back(static_cast<float>(k) / 16.0f);
        values.push_back(-static_cast<float>(k) / 16.0f);
    }
    std::mt19937 random(20261221);
    for (int i = 0; i < 1000000; ++i) {
        const int exponent = static_cast<int>(random() % 60) - 30;
        const float mantissa = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
        values.push_back(std::ldexp(mantissa, exponent));
    }
    for (int i = 0; i < 1000000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }

    int mismatches = 0;
    for (const float value : values) {
        char expected[kFixed3Capacity + 1];
        std::snprintf(expected, sizeof expected, "%3.3lf", static_cast<double>(value));
        char actual[kFixed3Capacity];
        const std::string written(actual, formatFixed3(actual, value));
        if (written != expected && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << value << ": \"" << written << "\", printf \""
                          << expected << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}

// A dump whose write fails (here: the file size limit, with its signal
// ignored so that write reports EFBIG) is reported, keeps the earlier file
// as it was and leaves no temporary file. It runs in a child, whose limit
// the test process does not share.
TEST(WholeFileDump, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    ScratchFolder dir(ScratchFolder::kAsWorkingDirectory);
    std::filesystem::create_directory("ut-filer");
    const std::string earlier = "the earlier dump, which must survive\n";
    dir.write("ut-filer/A.txt", earlier);
    // A 26 x 300 block texture: some 600 KB of text against a limit of 4 KB.
    constexpr int kWidth = 26;
    constexpr int kHeight = 300;
    constexpr rlim_t kLimitBytes = 4096;
    const std::vector<float> texels(kFloatsPerTexel * kWidth * kHeight, 1.25f);

    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {kLimitBytes, kLimitBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        skrivTekstur("A.txt", kWidth, kHeight, texels.data());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);

    EXPECT_EQ(dir.read("out.txt"), "Klarte ikke \xe5 skrive ut-filer/A.txt\n");
    EXPECT_EQ(dir.read("err.txt"), "ut-filer/A.txt: File too large\n");
    EXPECT_EQ(dir.read("ut-filer/A.txt"), earlier);
    EXPECT_FALSE(std::filesystem::exists(dir / "ut-filer/A.txt.tmp"));

    // Without the limit the same dump replaces the file whole.
    skrivTekstur("A.txt", kWidth, kHeight, texels.data());
    std::string whole;
    appendDumpText(whole, kWidth, kHeight, texels.data());
    EXPECT_EQ(dir.read("ut-filer/A.txt"), whole);
    EXPECT_FALSE(std::filesystem::exists(dir / "ut-filer/A.txt.tmp"));
}

// A folder standing where a dump file should go stays where it is, with what it holds.
TEST(WholeFileDump, AFolderInPlaceOfTheFileIsReportedAndKept) {
    ScratchFolder dir(ScratchFolder::kAsWorkingDirectory);
    std::filesystem::create_directories("ut-filer/A.txt");
    dir.write("ut-filer/A.txt/kept.txt", "kept\n");
    const std::vector<float> texel = {1, 2, 3, 4};

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    skrivTekstur("A.txt", 1, 1, texel.data());
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "Klarte ikke \xe5 skrive ut-filer/A.txt\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ut-filer/A.txt: Is a directory\n");
    EXPECT_EQ(dir.read("ut-filer/A.txt/kept.txt"), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ut-filer/A.txt.tmp"));
}

TEST_F(GpuLayerTest, DumpIntoAMissingFolderIsReportedAndSkipped) {
    const std::vector<float> texel = {1, 2, 3, 4};
    ScratchFolder dir(ScratchFolder::kAsWorkingDirectory);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    skrivTekstur("F.txt", 1, 1, texel.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStdout();

    EXPECT_EQ(out, "Klarte ikke \xe5 \xe5pne ut-filer/F.txt\n");
    EXPECT_EQ(err, "ut-filer/F.txt: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ut-filer")) << "the folder is not made";
}

// A pending error is printed with the checkpoint's text and takes exactly one
// character of input; without an error nothing is printed or read.
TEST_F(GpuLayerTest, ErrorCheckpointReportsAndWaitsForOneCharacter) {
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(write(keys[1], "xy", 2), 2);
    close(keys[1]);
    int savedStdin = dup(STDIN_FILENO);
    dup2(keys[0], STDIN_FILENO);
    close(keys[0]);
    ::testing::internal::GetCapturedStdout();

    ::testing::internal::CaptureStdout();
    checkGLError("Etter ingenting");
    std::string quiet = ::testing::internal::GetCapturedStdout();
    ::testing::internal::CaptureStdout();
    glEnable(GL_INVALID_ENUM);
    checkGLError("Etter endt display");
    std::string reported = ::testing::internal::GetCapturedStdout();
    int next = std::getchar();
    ::testing::internal::CaptureStdout();

    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    std::clearerr(stdin);
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(reported, "GL-error(1280): Etter endt display\n");
    EXPECT_EQ(next, 'y') << "the checkpoint reads one character, no more, no less";
}

}  // namespace
