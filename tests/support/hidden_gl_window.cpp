#include "hidden_gl_window.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdlib>
#include <string>

namespace {

// Empty when the window and its context are there, otherwise why they are not.
std::string openOnce() {
    if (std::getenv("DISPLAY") == nullptr) {
        return "no X server: DISPLAY is not set (ctest runs this test under own_display)";
    }
    int argc = 1;
    char name[] = "cloth_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kHiddenWindowSide, kHiddenWindowSide);
    glutCreateWindow(name);
    // GLUT insists on a display callback before it handles the window's events.
    glutDisplayFunc([] {});
    glutHideWindow();
    glutMainLoopEvent();
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        return std::string("GLEW: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
    }
    return "";
}

}  // namespace

void openHiddenGlWindow() {
    static const std::string failure = openOnce();
    ASSERT_EQ(failure, "") << "no OpenGL context for the test";
}
