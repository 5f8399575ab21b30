// The GLUT callbacks of vevra. The mouse only records increments; the frame
// applies them, so of several motion events between two frames only the
// last one's rotation counts.
#include "vevra/app/shell.h"

// GLEW must come before any other OpenGL header.
#include <GL/glew.h>

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vevra/app/view_fit.h"
#include "vevra/gpu/gl_error.h"

namespace {

constexpr unsigned char kEscape = 27;

// Perspective of the view: vertical field of view in degrees, clip planes.
constexpr double kFieldOfView = 60.0;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 200.0;

// Translation along z per pixel of horizontal motion with the right button.
constexpr double kZoomPixelsPerUnit = 100.0;

constexpr int kMillisecondsPerSecond = 1000;

// From here to "End of the copy" the text is the same in lintor/app/shell.cpp: the two programs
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

// Exit status when the connection to the X server is lost.
constexpr int kDisplayLostStatus = EXIT_FAILURE;

// Set once the process has begun to end. GLUT's exit handler destroys the window and so calls
// the close callback, which must then not end the process a second time from inside exit.
bool ending = false;

// Xlib calls this when the connection breaks (the server ended, or a client killed ours) and
// ends the process if it returns. Nothing may go to the server any more, and GLUT's exit
// handler would: so the streams are flushed and the process ends at once.
int displayLost(Display* display) {
    ending = true;
    std::fprintf(stderr, "Mistet forbindelsen til X-tjeneren %s\n", DisplayString(display));
    std::fflush(nullptr);
    _exit(kDisplayLostStatus);
}

// Steps run since start, and those since the last dump.
int stepsRun = 0;
int undumpedSteps = 0;

// One step, with its dumps when it is the g_dumpEvery-th.
void runStep() {
    ++stepsRun;
    const bool dumped = stepsRun % g_dumpEvery == 0;
    simulator->setDumpEnabled(dumped);
    simulator->step();
    undumpedSteps = dumped ? 0 : undumpedSteps + 1;
}

// The dumps of the last step, when the run stops after a step that wrote none.
void dumpLastStep() {
    if (undumpedSteps > 0) {
        simulator->skrivTeksturer();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        undumpedSteps = 0;
    }
}

[[noreturn]] void endProgram() {
    ending = true;
    dumpLastStep();
    std::exit(EXIT_SUCCESS);
}

// Counts the frame and prints the rate once a whole second of elapsed time has
// passed; the count printed includes the frame that prints it.
void countFrame() {
    int second = glutGet(GLUT_ELAPSED_TIME) / kMillisecondsPerSecond;
    frameCount += 1;
    if (second - lastSecond >= 1) {
        lastSecond = second;
        std::printf("Current Frames Per Second: %d\n", static_cast<int>(frameCount));
        frameCount = 0;
    }
}

}  // namespace

Simulator* simulator = nullptr;
bool stepRequested = false;
bool rotating = false;
bool zooming = false;
int lastX = 0;
int lastY = 0;
double angleX = 0;
double angleY = 0;
float deltaX = 0;
float deltaY = 0;
float zoom = 0;
const float rotationSpeed = 0.5f;
float frameCount = 0;
int lastSecond = 0;
bool g_runMode = false;
bool g_running = false;
int g_dumpEvery = 1;
float g_viewCentre[3] = {0, 0, 0};

void display() {
    // Another client can resize the window before GLUT calls reshape: a frame drawn now would
    // have the window's new size, so while that is past what can be drawn, none is.
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    if (!keepWindowDrawable(width, height)) {
        return;
    }
    countFrame();
    if (stepRequested || g_running) {
        runStep();
        stepRequested = false;
    } else {
        dumpLastStep();
    }

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    angleX += deltaX;
    angleY += deltaY;
    glTranslatef(0, 0, zoom);
    glRotatef(static_cast<float>(angleX), 1, 0, 0);
    glRotatef(static_cast<float>(angleY), 0, 1, 0);
    glTranslatef(-g_viewCentre[0], -g_viewCentre[1], -g_viewCentre[2]);
    deltaX = deltaY = 0;

    simulator->tegn();
    glutSwapBuffers();
    checkGLError("Etter endt display");
}

void idle() {
    glutPostRedisplay();
}

void reshape(int width, int height) {
    keepWindowDrawable(width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A minimised window may report a height of 0.
    double aspect = static_cast<double>(width) / (height > 0 ? height : 1);
    gluPerspective(kFieldOfView, aspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
}

void keyboard(unsigned char key, int, int) {
    if (key == kEscape) {
        endProgram();
    }
    if (key == 'p' || key == 'P') {
        if (g_runMode) {
            g_running = !g_running;
        } else {
            stepRequested = !stepRequested;
        }
    }
}

void mouse(int button, int state, int x, int y) {
    deltaX = deltaY = 0;
    lastX = x;
    lastY = y;
    if (button == GLUT_LEFT_BUTTON) {
        rotating = state == GLUT_DOWN;
    } else if (button == GLUT_RIGHT_BUTTON) {
        zooming = state == GLUT_DOWN;
    }
}

void motion(int x, int y) {
    int dx = lastX - x;
    int dy = lastY - y;
    if (rotating) {
        deltaY = dx * rotationSpeed;
        deltaX = dy * rotationSpeed;
    }
    if (zooming) {
        zoom += dx / kZoomPixelsPerUnit;
    }
    lastX = x;
    lastY = y;
}

void closeWindow() {
    if (!ending) {
        endProgram();
    }
}

void fitView(int gridWidth, int gridHeight, int windowWidth, int windowHeight) {
    const ViewFit fit =
        fitSheetInView(gridWidth, gridHeight, kFieldOfView,
                       static_cast<double>(windowWidth) / std::max(windowHeight, 1));
    zoom = -fit.distance;
    for (int e = 0; e < 3; ++e) {
        g_viewCentre[e] = fit.centre[e];
    }
}

void watchDisplay() {
    XSetIOErrorHandler(displayLost);
}
