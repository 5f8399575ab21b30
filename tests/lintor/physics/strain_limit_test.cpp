// The strain limit: how one spring is pulled back, and a crumpling sheet held near its band.
#include "lintor/physics/strain_limit.h"

#include <gtest/gtest.h>

#include "lintor/physics/spring_strain.h"
#include "sheet.h"

namespace {

constexpr double kH = 0.01;  // s

// One spring from particle 0 at the origin to particle 1 on the x axis, both at rest, limited
// with the default band and two passes; particles below `fixed` are fixed.
struct OneSpring {
    double x0, x1;  // where the ends end up along x, m
    double v0, v1;  // and their velocities, m/s
};

OneSpring limitOne(int kind, double length, int fixed, bool fixedSecond = false) {
    GlobalsGuard guard;
    const auto f = bareFabric(2);
    addSpring(*f, kind, fixedSecond ? 1 : 0, fixedSecond ? 0 : 1, 1.0);
    f->x(3) = length;
    limitStrain(f->mesh, fixed, kDefaultStrainBand, kH, f->x, f->v);
    return {f->x(0), f->x(3), f->v(0), f->v(3)};
}

TEST(StrainLimitTest, ASpringOutsideTheBandMovesItsFreeEndsAlongItself) {
    const struct {
        const char* name;
        int kind;
        double length;
        int fixed;
        bool fixedSecond;  // the spring runs from particle 1 to particle 0
        double x0, x1;
    } cases[] = {
        // A spring 1.3 long is 0.2 past the band: each end moves a third of it, twice (the
        // second pass sees 1.1 + 0.2 / 3 and moves a third of that 0.2 / 3).
        {"both free, too long", STRETCH, 1.3, 0, false, 0.2 / 3 + 0.2 / 9, 1.3 - 0.2 / 3 - 0.2 / 9},
        {"both free, too short", SHEAR, 0.6, 0, false, -0.3 / 3 - 0.3 / 9, 0.6 + 0.3 / 3 + 0.3 / 9},
        // A fixed end stays; the free one moves two thirds, then two thirds of what is left.
        {"the first end fixed", STRETCH, 1.3, 1, false, 0.0, 1.1 + 0.2 / 9},
        {"the spring's second end fixed", STRETCH, 1.3, 1, true, 0.0, 1.1 + 0.2 / 9},
        {"both fixed", STRETCH, 1.3, 2, false, 0.0, 1.3},
        {"inside the band", STRETCH, 1.09, 0, false, 0.0, 1.09},
        // Two particles at one point give the spring no direction to move along.
        {"both ends at one point", STRETCH, 0.0, 0, false, 0.0, 0.0},
        {"a bend spring", BEND, 0.3, 0, false, 0.0, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OneSpring s = limitOne(c.kind, c.length, c.fixed, c.fixedSecond);
        EXPECT_NEAR(s.x0, c.x0, 1e-12);
        EXPECT_NEAR(s.x1, c.x1, 1e-12);
        // Each moved end takes the velocity of its move.
        EXPECT_NEAR(s.v0, c.x0 / kH, 1e-9);
        EXPECT_NEAR(s.v1, (c.x1 - c.length) / kH, 1e-9);
    }
}

// Eight presses of A at 12 sweeps crumple the sheet: its most strained spring passes 0.5 within
// 400 steps. With the limit every stretch and shear spring stays within 0.15 after every step
// (the largest over 3000 steps is 0.118).
TEST(StrainLimitTest, ACrumplingSheetStaysNearTheBand) {
    constexpr int kSteps = 400;
    constexpr double kBound = 0.15;
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited" : "not limited");
        GlobalsGuard guard;
        const auto f = freshSheet();
        for (int k = 0; k < 8; ++k) {
            STRETCH_KS *= 1.1;
        }
        SolveSettings settings;
        settings.sweeps = 12;
        settings.strainBand = limited ? kDefaultStrainBand : 0.0;
        double largest = 0.0;
        for (int step = 0; step < kSteps; ++step) {
            f->beregnF();
            f->step(settings);
            largest = std::max(largest, largestStrain(f->mesh, f->x));
        }
        if (limited) {
            EXPECT_LE(largest, kBound);
        } else {
            EXPECT_GT(largest, 0.5);
        }
    }
}

}  // namespace
