/*
 * Prepares the OpenGL context and texture names before each test and checks the error state after
 * it.
 */
#include "vevra_gl_test.h"

#include <GL/glew.h>

#include "hidden_gl_window.h"
#include "vevra/gpu/texture_names.h"

void VevraGlTest::SetUp() {
    openHiddenGlWindow();
    // A fatal assertion leaves only the function it is in, so SetUp must stop itself.
    if (HasFatalFailure()) {
        return;
    }
    static const bool named = (initTextureNames(), true);
    (void)named;
}

void VevraGlTest::TearDown() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
