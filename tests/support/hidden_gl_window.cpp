#include "hidden_gl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

void openHiddenGlWindow() {
    // Without a display GLUT would end the process; the test says why instead.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr)
        << "no X server: DISPLAY is not set (ctest runs this test under own_display)";
    ASSERT_EQ(openHiddenGlutWindow("cloth_test", "cloth_test"), "")
        << "no OpenGL context for the test";
}
