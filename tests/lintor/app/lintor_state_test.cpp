// lintor's own state driven in-process on a hidden window, for the cases a user reaches only by
// persistence or by the window system: the tuning keys pressed until the sheet's numbers are
// no longer finite, a window resized to nothing, and a solve tolerance its cap cannot reach. The
// program must keep drawing and taking keys through these, and R must bring back a sheet whose next
// steps are exactly those of a fresh start.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cmath>
#include <string>
#include <vector>

#include "hidden_gl_window.h"
#include "lintor/app/app_state.h"
#include "lintor/app/keyboard.h"
#include "lintor/app/shell.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"
#include "program.h"

namespace {

constexpr int kPresses = 300;  // 1.1^300: the stretch springs become 2.6e12 times stiffer
constexpr int kFrames = 10;    // steps compared before and after the breakdown
constexpr int kMaxBreakFrames = 50;

bool allFinite(const Array& a) {
    for (int i = 0; i < a.size; ++i) {
        if (!std::isfinite(a(i))) {
            return false;
        }
    }
    return true;
}

std::vector<double> values(const Array& a) {
    std::vector<double> copy(size_t(a.size));
    for (int i = 0; i < a.size; ++i) {
        copy[size_t(i)] = a(i);
    }
    return copy;
}

void frames(int count) {
    for (int i = 0; i < count; ++i) {
        display();
    }
}

void press(unsigned char key, int times = 1) {
    for (int i = 0; i < times; ++i) {
        keyboard(key, 0, 0);
    }
}

class LintorState : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static bool opened = false;
        if (!opened) {
            openHiddenGlWindow();
            init();
            reshape(kWindowSize, kWindowSize);
            opened = true;
        }
    }
    void SetUp() override {
        running = false;
        press('r');
    }
};

TEST_F(LintorState, KeysThatBreakTheSheetLeaveItDrawingAndResetBringsItBack) {
    const double startKs = STRETCH_KS;
    press('p');
    frames(kFrames);
    const std::vector<double> freshX = values(fabric.x);
    const std::vector<double> freshV = values(fabric.v);

    press('r');
    press('a', kPresses);
    press('p');
    int frame = 0;
    while (frame < kMaxBreakFrames && allFinite(fabric.x)) {
        display();
        ++frame;
    }
    ASSERT_FALSE(allFinite(fabric.x)) << "still finite after " << frame << " frames";
    // Broken numbers go on being drawn, with the overlay, and keys still act.
    frames(kFrames);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    press('p');
    EXPECT_FALSE(running);

    STRETCH_KS = startKs;
    press('r');
    ASSERT_TRUE(allFinite(fabric.x));
    for (int i = 0; i < fabric.x.size; ++i) {
        ASSERT_EQ(fabric.x(i), savedPositions[i]) << "coordinate " << i;
        ASSERT_EQ(fabric.v(i), 0.0) << "coordinate " << i;
    }
    press('p');
    frames(kFrames);
    // Nothing of the breakdown is left in the solver's state: the steps repeat bit for bit.
    EXPECT_EQ(values(fabric.x), freshX);
    EXPECT_EQ(values(fabric.v), freshV);
}

// A tolerance the cap cannot reach is said once, not at every frame, and again after a step
// that reached it; the overlay's solve line is drawn with the rest.
TEST_F(LintorState, ACapThatRunsOutIsSaidOnceUntilAStepReachesTheToleranceAgain) {
    const SolveOptions before = solveOptions;
    solveOptions.toleranceGiven = solveOptions.maxSweepsGiven = true;
    solveOptions.settings.tolerance = 1e-9;
    solveOptions.settings.maxSweeps = 3;
    press('p');
    testing::internal::CaptureStdout();
    frames(kFrames);
    EXPECT_EQ(lastSolve.sweeps, 3);
    EXPECT_FALSE(lastSolve.reachedTolerance);
    solveOptions.settings.tolerance = 0.01;
    solveOptions.settings.maxSweeps = 1000;
    frames(1);
    EXPECT_TRUE(lastSolve.reachedTolerance);
    solveOptions.settings.tolerance = 1e-9;
    solveOptions.settings.maxSweeps = 3;
    frames(kFrames);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countLinesStartingWith(out,
                                     "Toleransen 1e-09 ble ikke n\xe5"
                                     "dd p\xe5 3 sveip i steg "),
              2)
        << out;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    solveOptions = before;
}

TEST_F(LintorState, AWindowResizedToNothingKeepsAFiniteProjection) {
    const struct { int width, height; } sizes[] = {{0, 0}, {640, 0}, {0, 480}};
    for (const auto& size : sizes) {
        reshape(size.width, size.height);
        press('p');
        frames(2);
        press('p');
        GLfloat projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        for (float m : projection) {
            EXPECT_TRUE(std::isfinite(m)) << size.width << " x " << size.height;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << size.width << " x " << size.height;
    }
    reshape(kWindowSize, kWindowSize);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], projection[5]);  // a square window again
    EXPECT_TRUE(allFinite(fabric.x));
}

}  // namespace
