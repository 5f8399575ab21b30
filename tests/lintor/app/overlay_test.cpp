// The overlay's texts: the value lines in their order with their formats, and the frame-rate
// text renewed once per whole second with the frames counted since the previous renewal.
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
    EXPECT_EQ(line.line, 6);
    EXPECT_STREQ(line.text, "sweeps     = -        residual   = -   (9 a step)   smooth");

    solveOptions.settings.sweeps = 12;
    fabric.stepCount = 1;
    lastSolve.sweeps = 12;
    lastSolve.residual = 0.0123;
    formatSolveLine(line);
    EXPECT_STREQ(line.text, "sweeps     = 12       residual   = 1.23e-02   (12 a step)   smooth");

    solveOptions.settings.tolerance = 0.001;
    solveOptions.settings.maxSweeps = 1000;
    lastSolve.sweeps = 40;
    lastSolve.residual = 0.00098;
    formatSolveLine(line);
    EXPECT_STREQ(line.text,
                 "sweeps     = 40       residual   = 9.80e-04   (tolerance 0.001, at most 1000)   "
                 "smooth");

    lastSolve.sweeps = 1000;
    lastSolve.residual = 0.5;
    lastSolve.reachedTolerance = false;
    formatSolveLine(line);
    EXPECT_STREQ(line.text,
                 "sweeps     = 1000     residual   = 5.00e-01   (tolerance 0.001 not reached in "
                 "1000)   smooth");
}

// The grade so far ends the solve line, after the strain limit's band; a divergence is told
// once on standard output, and again only after R.
TEST_F(OverlayTest, TheSolveLineShowsTheGradeAndADivergenceIsToldOnce) {
    solveOptions.settings.strainBand = 0.05;
    lastSolve.sweeps = 9;
    lastSolve.residual = 0.5;
    OverlayLine line;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "after R");
        fabric.stepCount = 1;
        watchStep(lastSolve);
        formatSolveLine(line);
        EXPECT_STREQ(line.text,
                     "sweeps     = 9        residual   = 5.00e-01   (9 a step)   strain limit "
                     "0.05   smooth");
        fabric.x(3 * 200) = std::nan("");
        testing::internal::CaptureStdout();
        watchStep(lastSolve);
        watchStep(lastSolve);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Duken divergerte i steg 2: en verdi er ikke endelig\n");
        formatSolveLine(line);
        EXPECT_NE(std::string(line.text).find("strain limit 0.05   diverged at step 2"),
                  std::string::npos)
            << line.text;
        keyboard('r', 0, 0);
    }
}

TEST(FrameRateTest, RenewsOncePerWholeSecondWithTheFramesSinceTheLastRenewal) {
    EXPECT_STREQ(fpsText, "");
    for (long long ms = 0; ms < 1000; ms += 10) {
        countFrame(ms);  // 100 frames within the first second
    }
    EXPECT_STREQ(fpsText, "");
    countFrame(1000);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 101");
    countFrame(1500);
    countFrame(1999);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 101");
    countFrame(4200);  // a long frame: the next renewal counts from the second it saw
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 3");
    countFrame(4999);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 3");
    countFrame(5000);
    EXPECT_STREQ(fpsText, "Current Frames Per Second: 2");
}

}  // namespace
