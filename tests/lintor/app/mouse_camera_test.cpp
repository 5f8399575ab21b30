// Mouse drags on the camera: which button and modifiers start which mode, how far each mode
// moves the camera per pixel, and the snapping of angles beyond a full turn.
#include "lintor/app/mouse_camera.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "app_state_fixture.h"
#include "lintor/app/app_state.h"

namespace {

struct PressCase {
    int button;
    int modifiers;
    int mode;
};

class MousePressTest : public AppStateTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(MousePressTest, PressChoosesTheModeAndReleaseEndsIt) {
    const PressCase c = GetParam();
    mouseButton(c.button, GLUT_DOWN, c.modifiers, 30, 40);
    EXPECT_EQ(mouseMode, c.mode);
    EXPECT_EQ(lastMouseX, 30);
    EXPECT_EQ(lastMouseY, 40);
    mouseButton(c.button, GLUT_UP, c.modifiers, 31, 41);
    EXPECT_EQ(mouseMode, kMouseNone);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, MousePressTest,
    ::testing::Values(PressCase{GLUT_LEFT_BUTTON, 0, kMouseRotate},
                      PressCase{GLUT_LEFT_BUTTON, GLUT_ACTIVE_CTRL, kMousePan},
                      PressCase{GLUT_LEFT_BUTTON, GLUT_ACTIVE_CTRL | GLUT_ACTIVE_SHIFT,
                                kMouseRotate},
                      PressCase{GLUT_LEFT_BUTTON, GLUT_ACTIVE_SHIFT, kMouseRotate},
                      PressCase{GLUT_RIGHT_BUTTON, 0, kMouseZoom},
                      PressCase{GLUT_RIGHT_BUTTON, GLUT_ACTIVE_CTRL, kMouseZoom},
                      PressCase{GLUT_MIDDLE_BUTTON, 0, kMouseNone}));

using MouseDragTest = AppStateTest;

TEST_F(MouseDragTest, ReleasingAnyButtonEndsTheDrag) {
    mouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 0, 0);
    mouseButton(GLUT_MIDDLE_BUTTON, GLUT_UP, 0, 0, 0);
    EXPECT_EQ(mouseMode, kMouseNone);
}

TEST_F(MouseDragTest, EachModeMovesItsPartOfTheCamera) {
    // From (100, 100) to (110, 96): right by 10, up by 4 pixels.
    mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 100, 100);
    motion(110, 96);
    EXPECT_FLOAT_EQ(rotation[0], 41.0f);
    EXPECT_FLOAT_EQ(rotation[1], 55.0f);
    EXPECT_FLOAT_EQ(rotation[2], 0.0f);

    mouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 100, 100);
    motion(110, 96);
    EXPECT_FLOAT_EQ(zoom, 6.8f);

    mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, GLUT_ACTIVE_CTRL, 100, 100);
    motion(110, 96);
    EXPECT_FLOAT_EQ(panX, -0.1f);
    EXPECT_FLOAT_EQ(panY, -0.04f);

    // The other values stayed where the earlier modes left them.
    EXPECT_FLOAT_EQ(rotation[0], 41.0f);
    EXPECT_FLOAT_EQ(zoom, 6.8f);
}

TEST_F(MouseDragTest, MotionWithoutADragOnlyFollowsTheMouse) {
    motion(50, 60);
    EXPECT_EQ(lastMouseX, 50);
    EXPECT_EQ(lastMouseY, 60);
    EXPECT_FLOAT_EQ(rotation[0], 45.0f);
    EXPECT_FLOAT_EQ(rotation[1], 45.0f);
    EXPECT_FLOAT_EQ(zoom, 7.0f);
    EXPECT_FLOAT_EQ(panX, 0.0f);
}

TEST_F(MouseDragTest, AnglesBeyondAFullTurnSnapToZeroInTheSameEvent) {
    // Dragging down 315 pixels turns about x from 45 to exactly 360, which stays; one more
    // pixel passes 360 and snaps to 0.
    mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0, 0);
    motion(0, 315);
    EXPECT_FLOAT_EQ(rotation[0], 360.0f);
    motion(0, 316);
    EXPECT_FLOAT_EQ(rotation[0], 0.0f);
}

TEST(ClampRotationTest, OnlyAnglesPastPlusOrMinus360Snap) {
    const float cases[][2] = {{360.0f, 360.0f}, {-360.0f, -360.0f}, {360.5f, 0.0f},
                              {-361.0f, 0.0f},  {359.0f, 359.0f},   {720.0f, 0.0f}};
    for (const auto& c : cases) {
        rotation[0] = rotation[1] = rotation[2] = c[0];
        clampRotation();
        for (float angle : rotation) {
            EXPECT_EQ(angle, c[1]) << "from " << c[0];
        }
    }
}

}  // namespace
