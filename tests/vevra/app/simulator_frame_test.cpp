// The simulator under the shell's frame: P requests one step that the next
// frame runs before it draws, and two presses before a frame cancel; with a
// run (--run), every frame steps and P pauses. Runs the
// shell's callbacks on a GLUT window of its own, hidden as soon as it exists.
#include <string>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "hidden_gl_window.h"
#include "vevra/app/shell.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/texture_names.h"

namespace {

class ShellFrame : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        openHiddenGlWindow();
        initTextureNames();
        simulator = new Simulator(10, 10);
        reshape(kHiddenWindowSide, kHiddenWindowSide);
    }

    // The attachment behind Pos: it changes with every step.
    static GLenum posAttachment() { return simulator->target(Simulator::kPos)->m_attachment; }

    // One frame, and whether it dumped, which only a step does.
    static bool frameWithStep() {
        testing::internal::CaptureStdout();
        display();
        return testing::internal::GetCapturedStdout().find("Skriver teksturer\n") !=
               std::string::npos;
    }
};

TEST_F(ShellFrame, TwoPressesBeforeAFrameCancelAndOneRunsOneStep) {
    const GLenum start = posAttachment();
    keyboard('p', 0, 0);
    keyboard('P', 0, 0);
    EXPECT_FALSE(frameWithStep());
    EXPECT_EQ(posAttachment(), start);

    keyboard('p', 0, 0);
    EXPECT_TRUE(frameWithStep());
    EXPECT_NE(posAttachment(), start);
    EXPECT_FALSE(stepRequested);

    EXPECT_FALSE(frameWithStep());
}

// With --run every frame steps; of every three steps the third is dumped, and when P pauses
// the run the next frame dumps the last step, which no dump has shown yet.
TEST_F(ShellFrame, ARunDumpsEveryKthStepAndItsLastWhenPaused) {
    g_runMode = true;
    g_running = true;
    g_dumpEvery = 3;
    // The steps are counted from the program's start: the first dump comes within three.
    for (int frames = 1; !frameWithStep(); ++frames) {
        ASSERT_LT(frames, 3) << "no dump in three steps";
    }
    const bool dumpedWhileRunning[] = {false, false, true, false, false, true, false};
    for (const bool dumped : dumpedWhileRunning) {
        EXPECT_EQ(frameWithStep(), dumped);
    }
    const GLenum before = posAttachment();
    keyboard('p', 0, 0);
    EXPECT_TRUE(frameWithStep()) << "the last step's dump";
    EXPECT_FALSE(frameWithStep());
    EXPECT_EQ(posAttachment(), before) << "no step while paused";
    g_runMode = false;
    g_dumpEvery = 1;
}

}  // namespace
