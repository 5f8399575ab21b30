// Pins the state of the default sheet after 10 and 100 steps, so that any
// change to the arithmetic of a step shows, and guards the single-precision
// roundings against the compiler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sheet.h"

namespace {

uint64_t fnv1a(const Array& a, uint64_t hash) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(a.data);
    for (size_t k = 0; k < a.size * sizeof(double); ++k) {
        hash = (hash ^ bytes[k]) * 0x100000001b3u;
    }
    return hash;
}

struct Pinned {
    int particle;
    double x, y, z, vx, vy, vz;
};

void expectState(const Fabric& f, const Pinned& p) {
    SCOPED_TRACE(p.particle);
    const int b = 3 * p.particle;
    EXPECT_EQ(f.x(b), p.x);
    EXPECT_EQ(f.x(b + 1), p.y);
    EXPECT_EQ(f.x(b + 2), p.z);
    EXPECT_EQ(f.v(b), p.vx);
    EXPECT_EQ(f.v(b + 1), p.vy);
    EXPECT_EQ(f.v(b + 2), p.vz);
}

TEST(RegressionTest, TheDefaultSheetFollowsItsKnownPath) {
    const Pinned after10[] = {
        {40, 0x1.baf9be0284db2p-11, 0x1.17bc0b2116b0fp-1, -0x1.82e8e5db89dfdp-5,
         0x1.aea58019222e0p-6, -0x1.00033fb2e2135p-3, 0x1.d9dbdf73bf762p-1},
        {219, 0x1.4e63a0e3162f2p+2, 0x1.5ff5410ed34f8p+1, -0x1.7a8624febcd99p-5,
         -0x1.13533fbc0bc07p-7, -0x1.0aaf942af6c15p-6, 0x1.f4048e1074e18p-1},
        {399, 0x1.4e665bb6f7d1cp+2, 0x1.4e663db4d2129p+2, -0x1.7a8624febcd99p-5,
         -0x1.56d07de27eacap-13, -0x1.486463564944ap-11, 0x1.f4048e1074e18p-1},
    };
    const Pinned after100[] = {
        {40, 0x1.bc8b3cd34a9d9p-6, 0x1.539648402e966p-2, 0x1.9a92285f09217p-3, 0x1.9da4bff4646b9p-5,
         -0x1.def57ce590846p-3, 0x1.8fd644aea7b86p-4},
        {219, 0x1.49269abf13f8ap+2, 0x1.958300157a1fbp-1, 0x1.40331d89e9c97p+1,
         -0x1.2748c56232cccp-3, -0x1.8fbace1ea2dd6p+1, 0x1.e63d27c25ecc0p-1},
        {399, 0x1.4cfa5e70f26f3p+2, 0x1.d770f8c41c1f8p+0, 0x1.2c241fa8993dep+2,
         -0x1.4f2050cbde649p-2, -0x1.a6cd730241e7ap+3, 0x1.247edb524ccb4p+3},
    };
    const auto sheet = freshSheet();
    Fabric& f = *sheet;
    for (int k = 1; k <= 100; ++k) {
        f.beregnF();
        f.step();
        if (k == 10) {
            for (const Pinned& p : after10) {
                expectState(f, p);
            }
        }
    }
    for (const Pinned& p : after100) {
        expectState(f, p);
    }
    EXPECT_EQ(fnv1a(f.v, fnv1a(f.x, 0xcbf29ce484222325u)), 0xdf5d256fe5115878u);
}

// The pattern g++ 12's SLP vectoriser gets wrong at -O2: two float results
// of double products widened into neighbouring doubles. The library's build
// setting reaches this file through the Vek3 header; without it the stores
// keep the unrounded products. The function stays out of line and its inputs
// are read from volatile copies, so no compiler can fold the call into
// constants.
__attribute__((noinline)) void widenScaled(const Vek3& d, double q, double* out) {
    const Vek3 s = d.scaled(q);
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
}

TEST(RegressionTest, SinglePrecisionResultsStayRoundedToFloat) {
    double out[3];
    volatile float x = 0.1f, y = 0.3f, z = 0.7f;
    volatile double third = 1.0 / 3.0;
    widenScaled(Vek3(x, y, z), third, out);
    for (double value : out) {
        EXPECT_EQ(static_cast<double>(static_cast<float>(value)), value);
    }
    EXPECT_EQ(out[0], static_cast<double>(static_cast<float>(0.1f * (1.0 / 3.0))));
}

}  // namespace
