// vevra's frame loop in-process, 1000 steps in a row as a user holding P gets them: no value of
// the state becomes NaN, no OpenGL error is left after a frame, and the heap does not grow once
// the first steps have made what the program keeps (the heap in use is compared, not the
// resident size, which the allocator's and the driver's caches blur).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <GL/freeglut.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "program_run.h"
#include "vevra/app/shell.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/texture_names.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int GRID = 10;  // particles per side, as the program builds them
constexpr int STEPS = 1000;
constexpr int WARM_UP_STEPS = 50;  // steps after which everything kept has been made
constexpr int CHECK_EVERY = 100;   // steps between two looks at the state
// Steps between two text dumps. The program dumps after every step; here most steps skip the
// dump, which is the slow part, and every tenth keeps it so that its buffers are covered too.
constexpr int DUMP_EVERY = 10;
// Heap growth tolerated between the warm-up and the last step, in bytes: a leak of one block
// per step would exceed it.
constexpr long HEAP_SLACK = 64 * 1024;
// The window is placed beyond the screen's edge and unmapped at once: the screen is shared with
// tests that take screenshots, and a window of ours must never cover theirs.
constexpr int OFF_SCREEN = 5000;

long heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes());
#else
    return long(mallinfo2().uordblks);
#endif
}

int nonFinite(Simulator::Rolle rolle) {
    const DrawObject* target = simulator->target(rolle);
    std::vector<float> texels(4 * GRID * GRID);
    lesTekstur(target->m_fbo, target->m_attachment, GRID, GRID, texels.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    int count = 0;
    for (float f : texels) {
        count += !std::isfinite(f);
    }
    return count;
}

void frameWithStep(int step) {
    simulator->setDumpEnabled(step % DUMP_EVERY == 0);
    stepRequested = true;
    display();
}

TEST(VevraLongRun, ThousandStepsStayFiniteAndTheHeapStaysFlat) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "ut-filer");
    std::filesystem::current_path(folder.path());
    setenv("LP_NUM_THREADS", "0", 0);  // the program's own setting: one thread, cheap flushes
    int argc = 1;
    char name[] = "vevra_long_run_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(OFF_SCREEN, OFF_SCREEN);
    glutInitWindowSize(64, 64);
    glutCreateWindow("vevra_long_run_test");
    glutDisplayFunc([] {});
    glutHideWindow();
    glutMainLoopEvent();
    glewInit();
    initTextureNames();
    testing::internal::CaptureStdout();
    simulator = new Simulator(GRID, GRID);
    reshape(64, 64);

    long heapAfterWarmUp = 0;
    for (int step = 1; step <= STEPS; ++step) {
        frameWithStep(step);
        if (step == WARM_UP_STEPS) {
            heapAfterWarmUp = heapInUse();
        }
        if (step % CHECK_EVERY == 0) {
            ASSERT_EQ(nonFinite(Simulator::kPos), 0) << "positions after step " << step;
            ASSERT_EQ(nonFinite(Simulator::kVel), 0) << "velocities after step " << step;
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after step " << step;
        }
    }
    const long growth = heapInUse() - heapAfterWarmUp;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LE(growth, HEAP_SLACK) << "heap grew by " << growth << " bytes";
    EXPECT_EQ(out.find("GL-error"), std::string::npos);
    std::filesystem::current_path("/");
}

}  // namespace
