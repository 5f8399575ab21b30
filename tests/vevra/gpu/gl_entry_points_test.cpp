// The look-up of the OpenGL functions before the first step: each row takes
// away what a driver might lack (by clearing GLEW's pointers) and expects the
// function to be reached under its other name, or the missing one to be
// named; the pointers are put back after each row.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <functional>
#include <string>

#include "vevra/gpu/gl_entry_points.h"
#include "vevra_gl_test.h"

namespace {

using GlEntryPoints = VevraGlTest;

// Clears a GLEW pointer for the life of the object.
template <typename F>
class Cleared {
  public:
    explicit Cleared(F& slot) : m_slot(slot), m_saved(slot) { m_slot = nullptr; }
    ~Cleared() { m_slot = m_saved; }
    F saved() const { return m_saved; }

  private:
    F& m_slot;
    F m_saved;
};

TEST_F(GlEntryPoints, TakesTheFormTheDriverOffersOrNamesWhatIsMissing) {
    ASSERT_EQ(resolveGlEntryPoints(), "") << "this driver lacks what the tests need";
    ASSERT_STREQ(textureBarrierForm(), "glTextureBarrier");

    struct Case {
        const char* lacking;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the core texture barrier",
         [] {
             Cleared core(glTextureBarrier);
             EXPECT_EQ(resolveGlEntryPoints(), "");
             EXPECT_STREQ(textureBarrierForm(), "glTextureBarrierNV");
         }},
        {"every texture barrier",
         [] {
             Cleared core(glTextureBarrier);
             Cleared nv(glTextureBarrierNV);
             EXPECT_EQ(resolveGlEntryPoints(), "");
             EXPECT_STREQ(textureBarrierForm(), "glFlush");
             glTextureBarrier();
         }},
        {"the core glActiveTexture",
         [] {
             Cleared core(glActiveTexture);
             EXPECT_EQ(resolveGlEntryPoints(), "");
             EXPECT_EQ(glActiveTexture, glActiveTextureARB);
         }},
        {"the core buffers",
         [] {
             Cleared gen(glGenBuffers);
             Cleared bind(glBindBuffer);
             Cleared data(glBufferData);
             EXPECT_EQ(resolveGlEntryPoints(), "");
             EXPECT_EQ(glGenBuffers, glGenBuffersARB);
             EXPECT_EQ(glBufferData, glBufferDataARB);
         }},
        {"every form of glGenBuffers",
         [] {
             Cleared core(glGenBuffers);
             Cleared arb(glGenBuffersARB);
             EXPECT_EQ(resolveGlEntryPoints(),
                       "glGenBuffers (OpenGL 1.5 eller GL_ARB_vertex_buffer_object)");
         }},
        {"vertex arrays",
         [] {
             Cleared bind(glBindVertexArray);
             EXPECT_EQ(resolveGlEntryPoints(),
                       "glBindVertexArray (OpenGL 3.0 eller GL_ARB_vertex_array_object)");
         }},
        {"separable programs",
         [] {
             Cleared stages(glUseProgramStages);
             EXPECT_EQ(resolveGlEntryPoints(),
                       "glUseProgramStages (OpenGL 4.1 eller GL_ARB_separate_shader_objects)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("lacking ") + c.lacking);
        c.check();
    }
    EXPECT_EQ(resolveGlEntryPoints(), "");
    EXPECT_STREQ(textureBarrierForm(), "glTextureBarrier");
}

TEST_F(GlEntryPoints, RefusesToStartWithOneLineNamingWhatIsMissing) {
    // A re-executed child makes a GL context of its own; a forked one would
    // share the parent's connection to the X server.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            glBindVertexArray = nullptr;
            requireGlEntryPoints();
        },
        testing::ExitedWithCode(1),
        "^OpenGL-driveren mangler glBindVertexArray \\(OpenGL 3.0 eller "
        "GL_ARB_vertex_array_object\\), som stegene trenger\n$");
}

}  // namespace
