// A sheet large enough for the step's loops to run on several threads steps
// the same bits at every thread count as on one thread, which runs no loop in
// parallel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lintor/sparse/parallel.h"
#include "sheet.h"

namespace {

// 40 x 40 particles, above kParallelParticles. Every stage of a step feeds
// the next, so a difference anywhere shows in the state within a step; ten
// steps set the sheet swinging.
constexpr int kGrid = 40;
constexpr int kSteps = 10;

struct State {
    std::vector<double> x, v, F;
};

State stepped(int threads) {
    setStepThreads(threads);
    const auto f = freshSheet(kGrid);
    for (int k = 0; k < kSteps; ++k) {
        f->beregnF();
        f->step();
    }
    return {std::vector<double>(f->x.data, f->x.data + f->x.size),
            std::vector<double>(f->v.data, f->v.data + f->v.size),
            std::vector<double>(f->F.data, f->F.data + f->F.size)};
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Whatever LINTOR_THREADS holds, the test's own counts stand.
TEST(StepThreadsTest, EveryThreadCountStepsTheSameBitsAsOneThread) {
    static_assert(kGrid * kGrid >= kParallelParticles, "the sheet must be stepped in parallel");
    GlobalsGuard guard;
    const int before = stepThreads();
    const State serial = stepped(1);
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        const State parallel = stepped(threads);
        EXPECT_TRUE(stepsInParallel(kGrid * kGrid) == (threads > 1));
        EXPECT_TRUE(sameBits(parallel.x, serial.x));
        EXPECT_TRUE(sameBits(parallel.v, serial.v));
        EXPECT_TRUE(sameBits(parallel.F, serial.F));
    }
    setStepThreads(before);
}

}  // namespace
