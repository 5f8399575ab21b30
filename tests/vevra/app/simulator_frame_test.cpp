// The simulator under the shell's frame: P requests one step that the next
// frame runs before it draws, and two presses before a frame cancel. Runs the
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

}  // namespace
