// --pause-at: the run pauses after the step it names, or after the step in which the sheet was
// seen to diverge when that comes first, says so once, and without the option runs on.
#include "lintor/app/sheet_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_state_fixture.h"
#include "lintor/app/app_state.h"
#include "lintor/physics/fabric.h"

namespace {

using PauseAtTest = AppStateTest;

struct PauseCase {
    const char* what;
    int pauseAt;      // --pause-at, 0 for none
    int notFiniteAt;  // the step whose sheet holds a NaN, 0 for none
    int pausedAfter;  // the step after which the run paused, 0 for still running
};

TEST_F(PauseAtTest, PausesAfterTheStepOrTheDivergenceThatComesFirst) {
    const PauseCase cases[] = {
        {"the step given", 3, 0, 3},
        {"a divergence before it", 4, 2, 2},
        {"a divergence after it", 2, 4, 2},
        {"no --pause-at", 0, 2, 0},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pauseAtStep = c.pauseAt;
        running = true;
        testing::internal::CaptureStdout();
        for (int step = 1; step <= 6 && running; ++step) {
            fabric.stepCount = step;
            if (step == c.notFiniteAt) {
                fabric.x(3 * 200) = std::nan("");
            }
            watchStep(lastSolve);
            pauseWhenDue();
        }
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(running, c.pausedAfter == 0);
        const std::string pause = "Pauset etter steg " + std::to_string(c.pausedAfter) + "\n";
        if (c.pausedAfter != 0) {
            EXPECT_EQ(fabric.stepCount, c.pausedAfter);
            EXPECT_EQ(said.size() - said.rfind(pause), pause.size()) << said;
        } else {
            EXPECT_EQ(said.find("Pauset"), std::string::npos) << said;
        }
    }
}

}  // namespace
