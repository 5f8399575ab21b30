// The overlay's texts: the value lines in their order with their formats, the info and solve
// lines, and the frame-rate text renewed once per whole second with the frames counted since
// the previous renewal.
#include "lintor/app/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "app_state_fixture.h"
#include "lintor/app/app_state.h"
#include "lintor/app/keyboard.h"
#include "lintor/app/sheet_watch.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

namespace {

using OverlayTest = AppStateTest;

TEST_F(OverlayTest, ValueLinesShowTheCurrentValues) {
    keyboard('z', 0, 0);
    keyboard('r', 0, 0);
    OverlayLine lines[kOverlayLineCount];
    formatOverlay(lines);
    const struct {
        int line;
        const char* text;
    } expected[] = {
        {2, "dt         = 0.0100"},
        {3, "STRETCH KS = 10000.00     STRETCH_KD = 0.0001000   (A/S D/F)"},
        {4, "BEND_KS    = 10.00     BEND_KD    = 0.0001000   (G/H J/K)"},
        {5, "SHEAR_KS   = 10000.00     SHEAR_KD   = 0.0001000   (V/B N/M)"},
        {1, "w          = 1.1000\t\t(Z/X)"},
    };
    ASSERT_EQ(size_t(kOverlayLineCount), std::size(expected));
    for (int i = 0; i < kOverlayLineCount; ++i) {
        EXPECT_EQ(lines[i].line, expected[i].line);
        EXPECT_STREQ(lines[i].text, expected[i].text);
    }
}

TEST_F(OverlayTest, TheSolveLineShowsTheLastStepsSweepsAndResidual) {
    OverlayLine line;
    formatSolveLine(line);
    EXPECT_EQ(line.line, 7);
    EXPECT_STREQ(line.text, "sweeps     = -        residual   = -   (9 a step)");

    solveOptions.settings.sweeps = 12;
    fabric.stepCount = 1;
    lastSolve.sweeps = 12;
    lastSolve.residual = 0.0123;
    formatSolveLine(line);
    EXPECT_STREQ(line.text, "sweeps     = 12       residual   = 1.23e-02   (12 a step)");

    solveOptions.settings.tolerance = 0.001;
    solveOptions.settings.maxSweeps = 1000;
    lastSolve.sweeps = 40;
    lastSolve.residual = 0.00098;
    formatSolveLine(line);
    EXPECT_STREQ(line.text,
                 "sweeps     = 40       residual   = 9.80e-04   (tolerance 0.001, at most 1000)");

    lastSolve.sweeps = 1000;
    lastSolve.residual = 0.5;
    lastSolve.reachedTolerance = false;
    formatSolveLine(line);
    EXPECT_STREQ(line.text,
                 "sweeps     = 1000     residual   = 5.00e-01   (tolerance 0.001 not reached in "
                 "1000)");
}

// The info line: the step, the simulated time and the grade so far, "-" until a step has been
// graded, at start and again after R or C. A divergence is told once on standard output, and
// again only after the reset; the solve line then reads the residual that is not a number as
// the divergence.
TEST_F(OverlayTest, TheInfoLineShowsStepTimeAndGradeAndADivergenceIsToldOnce) {
    solveOptions.settings.strainBand = 0.05;
    lastSolve.sweeps = 9;
    lastSolve.residual = 0.5;
    OverlayLine info;
    OverlayLine solve;
    for (const char reset : {'r', 'c'}) {
        SCOPED_TRACE(std::string("then ") + reset);
        formatInfoLine(info);
        EXPECT_EQ(info.line, 6);
        EXPECT_STREQ(info.text, "step       = 0        time       = 0.00 s   grade      = -");
        fabric.stepCount = 1;
        fabric.time = 0.01;
        watchStep(lastSolve);
        formatInfoLine(info);
        EXPECT_STREQ(info.text, "step       = 1        time       = 0.01 s   grade      = smooth");

        fabric.x(3 * 200) = std::nan("");
        testing::internal::CaptureStdout();
        fabric.stepCount = 2;
        watchStep(lastSolve);
        fabric.stepCount = 123;
        fabric.time = 1.234;
        watchStep(lastSolve);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Duken divergerte i steg 2: en verdi er ikke endelig\n");
        formatInfoLine(info);
        EXPECT_STREQ(info.text,
                     "step       = 123      time       = 1.23 s   grade      = diverged at step 2");
        lastSolve.residual = std::nan("");
        formatSolveLine(solve);
        EXPECT_EQ(solve.line, 7);
        EXPECT_STREQ(
            solve.text,
            "sweeps     = 9        residual   = diverged   (9 a step)   strain limit 0.05");
        lastSolve.residual = 0.5;
        keyboard(reset, 0, 0);
    }
}

// The frame counter and fpsText live on between calls, so the test needs them untouched when it
// starts.
TEST(FrameRateTest, RenewsOncePerWholeSecondWithTheFramesSinceTheLastRenewal) {
    EXPECT_STREQ(fpsText, "");
    for (long long ms = 0; ms < 1000; ms += 10) {
        countFrame(ms);  // 100 frames within the first second
    }
    EXPECT_STREQ(fpsText, "");
    // The renewing frame counts too: 100 frames at 0 to 990 ms and this one make 101.
    countFrame(1000);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 101");
    countFrame(1500);
    countFrame(1999);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 101");
    // Frames at 1500, 1999 and 4200 make 3. Renewal follows the whole second, here 4, so 4999
    // changes nothing and 5000 renews with 2 frames, although only 800 ms have passed since 4200.
    countFrame(4200);  // a long frame: the next renewal counts from the second it saw
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 3");
    countFrame(4999);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 3");
    countFrame(5000);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 2");
}

}  // namespace
