// The benchmark's flat-array step is the yardstick for the library's containers only while
// the two compute the same thing: stepped side by side from the same start, they agree bit
// for bit. The benchmark checks this too before it times, but only when someone runs it; here
// a change on either side that lets them drift fails the suite.
#include <gtest/gtest.h>

#include <cstring>

#include "bench/lintor/flat_cloth/flat_cloth.h"
#include "lintor/physics/fabric.h"

namespace {

// Steps compared: enough for the sheet to swing and every spring to stretch.
constexpr int kSteps = 20;

bool sameBits(const Array& a, const std::vector<double>& b) {
    return a.size == static_cast<int>(b.size()) &&
           std::memcmp(a.data, b.data(), b.size() * sizeof(double)) == 0;
}

TEST(FlatClothTest, StepsBitForBitAsTheLibrary) {
    testing::internal::CaptureStdout();  // the construction's progress lines
    fabric.init();
    testing::internal::GetCapturedStdout();
    FlatCloth flat(fabric);
    for (int step = 1; step <= kSteps; ++step) {
        fabric.beregnF();
        fabric.step();
        flat.beregnF();
        flat.step();
        ASSERT_TRUE(sameBits(fabric.x, flat.x)) << "positions after step " << step;
        ASSERT_TRUE(sameBits(fabric.v, flat.v)) << "velocities after step " << step;
    }
}

}  // namespace
