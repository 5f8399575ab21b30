// The effort a stiffer sheet needs: a few presses of a stiffness key blow the sheet up within a
// few hundred steps at nine sweeps, and more sweeps keep the same sheet stable. The blow-up
// criteria themselves: either limit, and a NaN, count.
#include <gtest/gtest.h>

#include <cmath>

#include "lintor/physics/blow_up.h"
#include "sheet.h"

namespace {

constexpr int kStableSteps = 3000;
constexpr double kKeyFactor = 1.1;  // one press of a tuning key

struct Cell {
    double* stiffness;
    int presses;
    int sweeps;
    int blowsUpAt;  // 0: stable for kStableSteps
};

// The step at which the sheet blew up, 0 if it ran `steps` steps without.
int runUntilBlowUp(const Cell& cell, int steps) {
    GlobalsGuard guard;
    const auto f = freshSheet();
    for (int k = 0; k < cell.presses; ++k) {
        *cell.stiffness *= kKeyFactor;
    }
    SolveSettings settings;
    settings.sweeps = cell.sweeps;
    const Centre start = centreOf(f->x);
    for (int step = 1; step <= steps; ++step) {
        f->beregnF();
        f->step(settings);
        if (blownUp(measureSpread(f->x, f->v, start))) {
            return step;
        }
    }
    return 0;
}

TEST(StabilityTest, StifferSheetsNeedMoreSweeps) {
    // Five presses of A: blown up at step 22 with nine sweeps, stable with twelve.
    const Cell cells[] = {
        {&STRETCH_KS, 1, 9, 108}, {&STRETCH_KS, 2, 9, 56}, {&SHEAR_KS, 1, 9, 215},
        {&STRETCH_KS, 5, 9, 22},  {&STRETCH_KS, 5, 12, 0},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(testing::Message() << (cell.stiffness == &STRETCH_KS ? "A" : "V") << " x"
                                        << cell.presses << ", " << cell.sweeps << " sweeps");
        EXPECT_EQ(runUntilBlowUp(cell, kStableSteps), cell.blowsUpAt);
    }
}

TEST(StabilityTest, EitherLimitOrANaNIsABlowUp) {
    const struct {
        double speed, distance;
        bool blown;
    } cases[] = {
        {kBlowUpSpeed, kBlowUpDistance, false},
        {std::nextafter(kBlowUpSpeed, 1e9), 0.0, true},
        {0.0, std::nextafter(kBlowUpDistance, 1e9), true},
        {std::nan(""), 0.0, true},
        {0.0, std::nan(""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, " << c.distance << " m");
        EXPECT_EQ(blownUp(SheetSpread{c.speed, c.distance}), c.blown);
    }
}

TEST(StabilityTest, TheSpreadIsTheFastestSpeedAndTheFarthestDistance) {
    Array x, v;
    x.init(9);
    v.init(9);
    const double positions[9] = {0, 0, 0, 2, 0, 0, 1, 3, 0};
    for (int k = 0; k < 9; ++k) {
        x(k) = positions[k];
    }
    v(3) = 3.0;
    v(4) = -4.0;
    const Centre centre = centreOf(x);
    EXPECT_EQ(centre.c[0], 1.0);
    EXPECT_EQ(centre.c[1], 1.0);
    const SheetSpread spread = measureSpread(x, v, centre);
    EXPECT_EQ(spread.fastestSpeed, 5.0);
    EXPECT_EQ(spread.farthestDistance, 2.0);

    // A NaN in one particle stays, whatever follows it.
    x(2) = std::nan("");
    EXPECT_TRUE(std::isnan(measureSpread(x, v, centre).farthestDistance));
}

}  // namespace
