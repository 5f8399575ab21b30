// vevra's frame loop in-process, 1000 steps in a row as a user holding P gets them: no value of
// the state becomes NaN, no OpenGL error is left after a frame, and the heap does not grow once
// the first steps have made what the program keeps (the heap in use is compared, not the
// resident size, which the allocator's and the driver's caches blur).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "hidden_gl_window.h"
#include "scratch_folder.h"
#include "vevra/app/shell.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/texture_names.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kGrid = 10;  // particles per side, as the program builds them
constexpr int kSteps = 1000;
constexpr int kWarmUpSteps = 50;  // steps after which everything kept has been made
constexpr int kCheckEvery = 100;  // steps between two looks at the state
// Steps between two text dumps. The program dumps after every step; here most steps skip the
// dump, which is the slow part, and every tenth keeps it so that its buffers are covered too.
constexpr int kDumpEvery = 10;
// Heap growth tolerated over each half of the run after the warm-up, in bytes: a leak of one
// block per step would exceed it in both halves. llvmpipe adds a scene of 512 KiB to its pool,
// once, whenever a flush finds the scenes it has still in use; when that happens depends on
// timing (after the warm-up in about a third of the runs), and it happens in one half only.
constexpr long kHeapSlack = 64 * 1024;

long heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes());
#else
    return long(mallinfo2().uordblks);
#endif
}

int nonFinite(Simulator::Rolle rolle) {
    const DrawObject* target = simulator->target(rolle);
    std::vector<float> texels(4 * kGrid * kGrid);
    lesTekstur(target->m_fbo, target->m_attachment, kGrid, kGrid, texels.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    int count = 0;
    for (float f : texels) {
        count += !std::isfinite(f);
    }
    return count;
}

void frameWithStep(int step) {
    simulator->setDumpEnabled(step % kDumpEvery == 0);
    stepRequested = true;
    display();
}

TEST(VevraLongRun, ThousandStepsStayFiniteAndTheHeapStaysFlat) {
    ScratchFolder folder(ScratchFolder::kAsWorkingDirectory);
    std::filesystem::create_directory("ut-filer");
    openHiddenGlWindow();
    initTextureNames();
    testing::internal::CaptureStdout();
    simulator = new Simulator(kGrid, kGrid);
    reshape(kHiddenWindowSide, kHiddenWindowSide);

    constexpr int kHalfWay = (kWarmUpSteps + kSteps) / 2;
    long heapAfterWarmUp = 0;
    long heapHalfWay = 0;
    for (int step = 1; step <= kSteps; ++step) {
        frameWithStep(step);
        if (step == kWarmUpSteps) {
            heapAfterWarmUp = heapInUse();
        }
        if (step == kHalfWay) {
            heapHalfWay = heapInUse();
        }
        if (step % kCheckEvery == 0) {
            ASSERT_EQ(nonFinite(Simulator::kPos), 0) << "positions after step " << step;
            ASSERT_EQ(nonFinite(Simulator::kVel), 0) << "velocities after step " << step;
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after step " << step;
        }
    }
    const long firstHalf = heapHalfWay - heapAfterWarmUp;
    const long secondHalf = heapInUse() - heapHalfWay;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LE(std::min(firstHalf, secondHalf), kHeapSlack)
        << "heap grew by " << firstHalf << " and then by " << secondHalf << " bytes";
    EXPECT_EQ(out.find("GL-error"), std::string::npos);
}

}  // namespace
