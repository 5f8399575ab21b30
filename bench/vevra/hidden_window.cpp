#include "hidden_window.h"

#include <GL/glew.h>

#include <GL/freeglut.h>

#include "vevra/gpu/texture_names.h"

namespace {

constexpr int kWindowSide = 64;  // pixels

}  // namespace

void openHiddenWindow(const char* title) {
    static bool opened = false;
    if (opened) {
        return;
    }
    opened = true;
    int argc = 1;
    char name[] = "vevra-tool";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kWindowSide, kWindowSide);
    glutCreateWindow(title);
    glutHideWindow();
    glewInit();
    initTextureNames();
}
