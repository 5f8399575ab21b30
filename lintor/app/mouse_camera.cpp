// Camera drags. Rotation is one degree per pixel, zoom 0.05 m and pan 0.01 m per pixel; the
// camera sits 3 m left of and 2 m above the sheet's corner before pan, zoom and rotation.
#include "lintor/app/mouse_camera.h"

#include <GL/freeglut.h>

#include "lintor/app/app_state.h"

namespace {
constexpr float kDegreesPerPixel = 1.0f;
constexpr float kZoomPerPixel = 0.05f;   // metres
constexpr float kPanPerPixel = 0.01f;    // metres
constexpr float kFullTurn = 360.0f;      // degrees
constexpr float kCameraOffsetX = -3.0f;  // metres
constexpr float kCameraOffsetY = 2.0f;   // metres
}  // namespace

void mouseButton(int button, int state, int modifiers, int x, int y) {
    if (state == GLUT_UP) {
        mouseMode = kMouseNone;
        return;
    }
    lastMouseX = x;
    lastMouseY = y;
    if (button == GLUT_LEFT_BUTTON) {
        mouseMode = modifiers == GLUT_ACTIVE_CTRL ? kMousePan : kMouseRotate;
    } else if (button == GLUT_RIGHT_BUTTON) {
        mouseMode = kMouseZoom;
    }
}

void motion(int x, int y) {
    const int dx = lastMouseX - x;
    const int dy = lastMouseY - y;
    switch (mouseMode) {
        case kMouseRotate:
            rotation[0] -= float(dy) * kDegreesPerPixel;
            rotation[1] -= float(dx) * kDegreesPerPixel;
            clampRotation();
            break;
        case kMouseZoom:
            zoom -= float(dy) * kZoomPerPixel;
            clampRotation();
            break;
        case kMousePan:
            panX += float(dx) * kPanPerPixel;
            panY -= float(dy) * kPanPerPixel;
            clampRotation();
            break;
        default:
            break;
    }
    lastMouseX = x;
    lastMouseY = y;
}

void clampRotation() {
    for (float& angle : rotation) {
        if (angle > kFullTurn || angle < -kFullTurn) {
            angle = 0.0f;
        }
    }
}

void applyCamera() {
    glLoadIdentity();
    glTranslatef(-panX + kCameraOffsetX, kCameraOffsetY - panY, -zoom);
    glRotatef(rotation[0], 1.0f, 0.0f, 0.0f);
    glRotatef(rotation[1], 0.0f, 1.0f, 0.0f);
    glRotatef(rotation[2], 0.0f, 0.0f, 1.0f);
}
