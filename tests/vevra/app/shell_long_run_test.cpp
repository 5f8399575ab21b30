// vevra's frame loop in-process, 1000 steps in a row as a user holding P gets them: no value of
// the state becomes NaN, no OpenGL error is left after a frame, and the heap does not grow once
// the first steps have made what the program keeps (the heap in use is compared, not the
// resident size, which the allocator's and the driver's caches blur).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <malloc.h>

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
// The heap is looked at every kSegmentSteps steps after the warm-up. A leak grows it in every
// segment. The driver's pools do not: llvmpipe takes a scene of 512 KiB, or a block of 1 MiB,
// and gives it back a few hundred steps later, at moments that depend on timing, so its growth
// shows in a few segments only (at most 4 of 19 in twenty runs under load). A segment counts
// as grown when the heap rose by more than kSegmentSlack bytes over it (a leak of 41 bytes a
// step does), and a run fails when at least half of its segments grew.
constexpr int kSegmentSteps = 50;
constexpr long kSegmentSlack = 2 * 1024;

long heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes());
#else
    return long(mallinfo2().uordblks);
#endif
}

int nonFinite(Simulator::Role role) {
    const DrawObject* target = simulator->target(role);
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

    long heapBefore = 0;
    int segments = 0;
    int grownSegments = 0;
    std::string growth;
    for (int step = 1; step <= kSteps; ++step) {
        frameWithStep(step);
        if (step >= kWarmUpSteps && (step - kWarmUpSteps) % kSegmentSteps == 0) {
            const long heap = heapInUse();
            if (step > kWarmUpSteps) {
                ++segments;
                grownSegments += heap - heapBefore > kSegmentSlack;
                growth += " " + std::to_string(heap - heapBefore);
            }
            heapBefore = heap;
        }
        if (step % kCheckEvery == 0) {
            ASSERT_EQ(nonFinite(Simulator::kPos), 0) << "positions after step " << step;
            ASSERT_EQ(nonFinite(Simulator::kVel), 0) << "velocities after step " << step;
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after step " << step;
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(2 * grownSegments, segments)
        << "the heap grew in " << grownSegments << " of " << segments << " segments of "
        << kSegmentSteps << " steps; bytes per segment:" << growth;
    EXPECT_EQ(out.find("GL-error"), std::string::npos);
}

}  // namespace
