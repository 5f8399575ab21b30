// The runtime before any OpenGL context exists (or before glewInit): no
// profile, no program, and an error text that says why.
#include <gtest/gtest.h>

#include <string>

#include "vevra/cgrt/cg_runtime.h"

namespace {

TEST(RuntimeWithoutOpenGL, HasNoProfileAndSaysWhy) {
    EXPECT_EQ(cgGLGetLatestProfile(CG_GL_FRAGMENT), CG_PROFILE_UNKNOWN);
    const std::string text = cgGetErrorString(cgGetError());
    EXPECT_NE(text.find("cannot run separable GLSL programs"), std::string::npos) << text;

    CGcontext context = cgCreateContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(
        cgCreateProgramFromFile(context, CG_SOURCE, "any.cg", CG_PROFILE_FP40, "main", nullptr),
        nullptr);
    EXPECT_NE(cgGetError(), CG_NO_ERROR);
}

}  // namespace
