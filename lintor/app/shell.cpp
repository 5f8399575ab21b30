// Start-up and callbacks. The simulation is stepped from inside drawCloth, once per displayed
// frame, so the frame rate is the simulation rate; nothing else drives it.
#include "lintor/app/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <GL/freeglut.h>

#include "lintor/app/app_state.h"
#include "lintor/app/cloth_renderer.h"
#include "lintor/app/frame_capture.h"
#include "lintor/app/keyboard.h"
#include "lintor/app/mouse_camera.h"
#include "lintor/app/overlay.h"
#include "lintor/app/sheet_watch.h"
#include "lintor/physics/fabric.h"

const char* const kWindowTitle = "Lintor CPU";

namespace {
constexpr double kFieldOfView = 45.0;  // degrees, vertical
constexpr double kNearPlane = 0.0001;  // metres
constexpr double kFarPlane = 300.0;    // metres

// From here to "End of the copy" the text is the same in vevra/app/shell.cpp: the two programs
// share no code, and tests/copies/copies_test.sh fails when the copies differ.

// The largest window side the renderer can draw, its largest texture side. Mesa's software
// renderer copies each frame to the window as one image of width x height x 4 bytes, and xcb
// aborts the process on an image past 4 GiB, as another client resizing the window to
// 32767 x 32767 made it.
constexpr int kMaxWindowSide = 16384;  // pixels

// The largest the window may be on one side: the screen's side (a frame of the screen's size is
// one the X server already holds), or the side the window opened with where that is larger (a
// small screen does not shrink the program's own window), and never more than kMaxWindowSide.
int largestSide(GLenum screenSide, GLenum openedSide) {
    return std::min(kMaxWindowSide, std::max(glutGet(screenSide), glutGet(openedSide)));
}

// A window resized past its largest sides is sized back within them, with a line on standard
// error; the sizes become those asked for. False when it was past them.
bool keepWindowDrawable(int& width, int& height) {
    const int widest = largestSide(GLUT_SCREEN_WIDTH, GLUT_INIT_WINDOW_WIDTH);
    const int highest = largestSide(GLUT_SCREEN_HEIGHT, GLUT_INIT_WINDOW_HEIGHT);
    if (width <= widest && height <= highest) {
        return true;
    }
    const int keptWidth = std::min(width, widest);
    const int keptHeight = std::min(height, highest);
    std::fprintf(stderr,
                 "Vinduet ble %d x %d piksler, st\xf8rre enn %d x %d; gj\xf8r det %d x %d\n", width,
                 height, widest, highest, keptWidth, keptHeight);
    glutReshapeWindow(keptWidth, keptHeight);
    width = keptWidth;
    height = keptHeight;
    return false;
}
// End of the copy.
}  // namespace

void startSheet() {
    fabric.init(sheetGrid);
    pressStartKeys();
    saveStartShape();
    startWatch();
}

void init() {
    startSheet();
    initRendering();
}

void display() {
    // Another client can resize the window before GLUT calls reshape: a frame drawn now would
    // have the window's new size, so while that is past what can be drawn, none is.
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (!keepWindowDrawable(width, height)) {
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawCloth();
    if (capturing) {
        captureFrame();
    } else {
        drawOverlay();
    }
    glutSwapBuffers();
}

void reshape(int width, int height) {
    keepWindowDrawable(width, height);
    glViewport(0, 0, width, height);
    const double aspect = double(width) / double(height > 0 ? height : 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void mouse(int button, int state, int x, int y) {
    mouseButton(button, state, state == GLUT_DOWN ? glutGetModifiers() : 0, x, y);
}

void special(int key, int, int) {
    if (key == GLUT_KEY_F1) {
        glutFullScreen();
    }
}

void menu(int value) {
    if (value == kMenuFullScreen) {
        glutFullScreen();
    } else if (value == kMenuExit) {
        std::exit(EXIT_SUCCESS);
    }
}
