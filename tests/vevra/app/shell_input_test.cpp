// The shell's input callbacks, driven directly: a scripted sequence of mouse
// and key events with the view state expected after each one. Mouse motion
// sets the rotation still to be applied (it does not add to it), a button
// press discards it, and the right button moves the scene along z.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include "vevra/app/shell.h"

namespace {

enum Kind { kPress, kRelease, kMove, kKey };

struct Event {
    Kind kind;
    int buttonOrKey;
    int x;
    int y;
    // State after the event.
    float deltaX;
    float deltaY;
    float zoom;
    bool stepRequested;
};

const Event kScript[] = {
    // Left drag: 10 pixels left turns +5 degrees about y, 20 down -10 about x.
    {kPress, GLUT_LEFT_BUTTON, 100, 100, 0, 0, 0, false},
    {kMove, 0, 90, 120, -10, 5, 0, false},
    // A second motion before the frame replaces the increment.
    {kMove, 0, 80, 120, 0, 5, 0, false},
    // Pressing another button discards the increment; with both held one
    // drag rotates and zooms (0.01 per pixel, towards the viewer leftwards).
    {kPress, GLUT_RIGHT_BUTTON, 80, 120, 0, 0, 0, false},
    {kMove, 0, 30, 120, 0, 25, 0.5f, false},
    {kRelease, GLUT_LEFT_BUTTON, 30, 120, 0, 0, 0.5f, false},
    {kMove, 0, 40, 100, 0, 0, 0.4f, false},
    // The middle button only resets the increments and the last position.
    {kPress, GLUT_MIDDLE_BUTTON, 0, 0, 0, 0, 0.4f, false},
    {kMove, 0, 10, 0, 0, 0, 0.3f, false},
    {kRelease, GLUT_RIGHT_BUTTON, 10, 0, 0, 0, 0.3f, false},
    {kMove, 0, 500, 500, 0, 0, 0.3f, false},
    // P requests a step, a second press before the frame cancels it.
    {kKey, 'p', 0, 0, 0, 0, 0.3f, true},
    {kKey, 'P', 0, 0, 0, 0, 0.3f, false},
    {kKey, 'x', 0, 0, 0, 0, 0.3f, false},
    {kKey, 'P', 0, 0, 0, 0, 0.3f, true},
};

TEST(ShellInput, MouseAndKeysChangeTheViewStateAsScripted) {
    int line = 0;
    for (const Event& e : kScript) {
        SCOPED_TRACE("event " + std::to_string(line++));
        switch (e.kind) {
            case kPress:
            case kRelease:
                mouse(e.buttonOrKey, e.kind == kPress ? GLUT_DOWN : GLUT_UP, e.x, e.y);
                break;
            case kMove:
                motion(e.x, e.y);
                break;
            case kKey:
                keyboard(static_cast<unsigned char>(e.buttonOrKey), 0, 0);
                break;
        }
        EXPECT_FLOAT_EQ(deltaX, e.deltaX);
        EXPECT_FLOAT_EQ(deltaY, e.deltaY);
        EXPECT_FLOAT_EQ(zoom, e.zoom);
        EXPECT_EQ(stepRequested, e.stepRequested);
        if (e.kind != kKey) {
            EXPECT_EQ(lastX, e.x);
            EXPECT_EQ(lastY, e.y);
        }
    }
}

}  // namespace
