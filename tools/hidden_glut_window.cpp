/*
 * Opens the context once per process and keeps the outcome, success or failure, in a
 * function-local static, so later calls neither retry nor use their arguments.
 */
#include "tools/hidden_glut_window.h"

#include <GL/glew.h>

#include <GL/freeglut.h>

namespace {

std::string openOnce(const char* program, const char* title) {
    int argc = 1;
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kHiddenWindowSide, kHiddenWindowSide);
    glutCreateWindow(title);
    // GLUT insists on a display callback before it handles the window's events.
    glutDisplayFunc([] {});
    glutHideWindow();
    glutMainLoopEvent();
    // GLEW looks up its entry points through the current context, so the window must exist first.
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        return std::string("GLEW: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
    }
    return "";
}

}  // namespace

const std::string& openHiddenGlutWindow(const char* program, const char* title) {
    static const std::string failure = openOnce(program, title);
    return failure;
}
