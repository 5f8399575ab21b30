// PassState skips a call that sets what it knows is set, and forgets what it
// knows when a run begins and when it ends. Each case sets one piece of state
// through PassState, changes it behind its back, and sets it again: inside a
// run the change survives (the call was skipped); after end(), or after a new
// begin(), the call is issued and the state is what PassState set.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/pass_quad.h"
#include "vevra/gpu/pass_state.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"
#include "vevra_gl_test.h"

namespace {

const std::string kPassFile = std::string(TEST_PROGRAM_DIR) + "/pass.cg";

constexpr float kSet = 0.25f;      // the value PassState sets
constexpr float kChanged = 0.75f;  // the value set behind its back

class PassStateTest : public VevraGlTest {
  protected:
    void SetUp() override {
        VevraGlTest::SetUp();
        // Progress lines of textures, targets and programs are not under test here.
        ::testing::internal::CaptureStdout();
        m_texture0 = std::make_unique<Tekstur>(kFloatTekstur, 3, 2);
        m_texture1 = std::make_unique<Tekstur>(kFloatTekstur, 3, 2);
        glGenFramebuffersEXT(1, &m_fbo);
        m_first = std::make_unique<DrawObject>(m_texture0.get(), m_fbo, GL_COLOR_ATTACHMENT0_EXT);
        m_second = std::make_unique<DrawObject>(m_texture1.get(), m_fbo, GL_COLOR_ATTACHMENT1_EXT);
        const char* names[] = {"value"};
        m_constant = std::make_unique<CGStruct>(nullptr, kPassFile.c_str(), nullptr, 0, names, 1,
                                                nullptr, "constant");
        m_quad = std::make_unique<PassQuad>(0.0f);
        ::testing::internal::GetCapturedStdout();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    // What a case reads back of the state it sets.
    using Reading = std::vector<double>;

    struct Case {
        const char* name;
        std::function<void(PassState&)> set;
        std::function<void()> changeBehindItsBack;
        std::function<Reading()> read;
    };

    static GLint integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    // The value the program's uniform holds, as a pass drawing with it writes it.
    Reading drawnValue(PassState& state) {
        state.setTarget(*m_first);
        state.useProgram(*m_constant, false);
        state.viewport(0, 0, 1, 1);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        std::array<float, kFloatsPerTexel> texel{};
        lesTekstur(m_fbo, GL_COLOR_ATTACHMENT0_EXT, 1, 1, texel.data());
        return {texel[0]};
    }

    std::vector<Case> cases() {
        return {
            {"viewport", [](PassState& s) { s.viewport(0, 0, 3, 2); },
             [] { glViewport(0, 0, 1, 1); },
             [] {
                 GLint v[4] = {};
                 glGetIntegerv(GL_VIEWPORT, v);
                 return Reading{double(v[2]), double(v[3])};
             }},
            {"framebuffer", [this](PassState& s) { s.setTarget(*m_second); },
             [] { glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0); },
             [] { return Reading{double(integer(GL_FRAMEBUFFER_BINDING_EXT))}; }},
            {"draw buffer", [this](PassState& s) { s.setTarget(*m_second); },
             [] { glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT); },
             [] { return Reading{double(integer(GL_DRAW_BUFFER))}; }},
            {"input texture",
             [this](PassState& s) { s.bindInput(GL_TEXTURE2, *m_texture0, nullptr); },
             [this] {
                 glActiveTexture(GL_TEXTURE2);
                 glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_texture1->getId());
             },
             [] {
                 glActiveTexture(GL_TEXTURE2);
                 return Reading{double(integer(GL_TEXTURE_BINDING_RECTANGLE_ARB))};
             }},
            {"identity", [](PassState& s) { s.identityModelView(); }, [] { glScalef(2, 2, 2); },
             [] {
                 GLfloat m[16] = {};
                 glGetFloatv(GL_MODELVIEW_MATRIX, m);
                 return Reading{m[0], m[5], m[10]};
             }},
            {"vertex array", [this](PassState& s) { s.bindVertexArray(m_quad->vertexArray()); },
             [] { glBindVertexArray(0); },
             [] { return Reading{double(integer(GL_VERTEX_ARRAY_BINDING))}; }},
            {"value", [this](PassState& s) { s.set1f(m_constant->m_fragmentParams[0], kSet); },
             [this] { cgGLSetParameter1f(m_constant->m_fragmentParams[0], kChanged); },
             [this] {
                 PassState reader;
                 PassScope run(reader);
                 return drawnValue(reader);
             }},
        };
    }

    std::unique_ptr<Tekstur> m_texture0;
    std::unique_ptr<Tekstur> m_texture1;
    GLuint m_fbo = 0;
    std::unique_ptr<DrawObject> m_first;
    std::unique_ptr<DrawObject> m_second;
    std::unique_ptr<CGStruct> m_constant;
    std::unique_ptr<PassQuad> m_quad;
};

TEST_F(PassStateTest, RepeatedCallIsSkippedUntilTheRunBeginsOrEnds) {
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PassState state;
        state.begin();
        c.set(state);
        const Reading set = c.read();
        c.changeBehindItsBack();
        const Reading changed = c.read();
        ASSERT_NE(changed, set) << "the change behind its back must show";

        c.set(state);
        EXPECT_EQ(c.read(), changed) << "a repeated call inside a run is skipped";

        state.end();
        c.set(state);
        EXPECT_EQ(c.read(), set) << "end() forgets";

        c.changeBehindItsBack();
        state.begin();
        c.set(state);
        EXPECT_EQ(c.read(), set) << "begin() forgets";
        state.end();
    }
}

// Fixed-function drawing after a run takes its vertices from glBegin and the
// default vertex arrays, not from the quad's.
TEST_F(PassStateTest, EndBindsVertexArrayZero) {
    PassState state;
    state.begin();
    state.bindVertexArray(m_quad->vertexArray());
    ASSERT_NE(integer(GL_VERTEX_ARRAY_BINDING), 0);
    state.end();
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
}

}  // namespace
