// The grader: what makes a run rough or diverged, on made-up runs where the edge is exact, and
// the grades of cells of the stability map on both sides of their edges, on the physics itself.
#include "lintor/physics/grade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "lintor/physics/blow_up.h"
#include "lintor/physics/spring_strain.h"
#include "sheet.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr StepMeasures kCalm = {0.05, 3.0, 8.0, 0.05};

// Grades `steps` steps, step k (from 1) measured as `at` says.
Grader gradeRun(int steps, const std::function<StepMeasures(int)>& at) {
    Grader grader(kBlowUpDistance);
    for (int k = 1; k <= steps; ++k) {
        grader.addStep(at(k));
    }
    return grader;
}

TEST(GradeTest, DivergedNeedsALastingSpeedOrOneStepOutOfTheBoxOrNotFinite) {
    const double fast = std::nextafter(kBlowUpSpeed, 1e9);
    const struct {
        const char* name;
        std::function<StepMeasures(int)> at;
        int divergedAt;  // 0: not diverged
        Divergence why;
    } cases[] = {
        {"fast for one step less than the limit",
         [&](int k) {
             return StepMeasures{0.05,
                                 k >= 101 && k < 101 + Grader::kFastStepsToDiverge - 1 ? fast : 3.0,
                                 8.0, 0.05};
         },
         0, Divergence::None},
        {"fast for the limit's steps",
         [&](int k) {
             return StepMeasures{0.05, k >= 101 ? fast : 3.0, 8.0, 0.05};
         },
         100 + Grader::kFastStepsToDiverge, Divergence::TooFast},
        {"at the speed limit for good",
         [&](int) {
             return StepMeasures{0.05, kBlowUpSpeed, 8.0, 0.05};
         },
         0, Divergence::None},
        {"one step out of the box",
         [&](int k) {
             return StepMeasures{0.05, 3.0, k == 50 ? std::nextafter(kBlowUpDistance, 1e9) : 8.0,
                                 0.05};
         },
         50, Divergence::OutOfBox},
        {"a NaN strain",
         [&](int k) {
             return StepMeasures{0.05, 3.0, 8.0, k == 7 ? kNaN : 0.05};
         },
         7, Divergence::NotFinite},
        {"an infinite residual",
         [&](int k) {
             return StepMeasures{k == 9 ? INFINITY : 0.05, 3.0, 8.0, 0.05};
         },
         9, Divergence::NotFinite},
        {"no residual measured",
         [&](int) {
             return StepMeasures{kNaN, 3.0, 8.0, 0.05};
         },
         0, Divergence::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Grader g = gradeRun(300, c.at);
        EXPECT_EQ(g.grade() == Grade::Diverged, c.divergedAt != 0);
        EXPECT_EQ(g.divergedAt(), c.divergedAt);
        EXPECT_EQ(g.divergence(), c.why);
        // Once diverged, the steps after it are not counted.
        EXPECT_EQ(g.steps(), c.divergedAt != 0 ? c.divergedAt : 300);
    }
}

TEST(GradeTest, RoughNeedsTheMedianOfAWindowAboveTheThreshold) {
    const double high = std::nextafter(Grader::kRoughStrain, 1.0);
    const int window = Grader::kWindowSteps;
    const struct {
        const char* name;
        std::function<double(int)> strain;  // of step k
        Grade grade;
        int roughFrom;
    } cases[] = {
        {"just under half of every window high",
         [&](int k) { return (k - 1) % window < window / 2 - 1 ? high : 0.05; }, Grade::Smooth, 0},
        {"more than half of the second window high",
         [&](int k) { return k > window + window / 2 - 1 && k <= 2 * window ? high : 0.05; },
         Grade::Rough, 2 * window},
        {"at the threshold", [&](int) { return Grader::kRoughStrain; }, Grade::Smooth, 0},
        // A window that has not ended decides nothing.
        {"high only in the last, unfinished window",
         [&](int k) { return k > 3 * window ? high : 0.05; }, Grade::Smooth, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Grader g = gradeRun(3 * window + window / 2, [&](int k) {
            StepMeasures m = kCalm;
            m.strain = c.strain(k);
            return m;
        });
        EXPECT_EQ(g.grade(), c.grade);
        EXPECT_EQ(g.roughFrom(), c.roughFrom);
    }
}

TEST(GradeTest, TheMeasuresAreTheLargestWindowMediansAndTheFastestAfterTheFall) {
    const Grader g = gradeRun(3 * Grader::kWindowSteps, [](int k) {
        const int window = (k - 1) / Grader::kWindowSteps;
        // 40 m/s during the fall is not counted, 12 m/s after it is.
        return StepMeasures{0.1 * (window + 1),
                            k == 10    ? 40.0
                            : k == 250 ? 12.0
                                       : 3.0,
                            8.0, window == 1 ? 0.07 : 0.02};
    });
    EXPECT_DOUBLE_EQ(g.strain(), 0.07);
    EXPECT_DOUBLE_EQ(g.residual(), 0.3);
    EXPECT_EQ(g.fastest(), 12.0);

    // Before the first whole window: the median of the steps so far.
    const Grader early = gradeRun(5, [](int k) { return StepMeasures{kNaN, 1.0, 1.0, 0.01 * k}; });
    EXPECT_DOUBLE_EQ(early.strain(), 0.03);
    EXPECT_TRUE(std::isnan(early.residual()));
}

TEST(GradeTest, AZeroPivotDivergesAtItsStep) {
    Grader g = gradeRun(12, [](int) { return kCalm; });
    g.divergeOnZeroPivot();
    g.addStep(kCalm);
    EXPECT_EQ(g.grade(), Grade::Diverged);
    EXPECT_EQ(g.divergedAt(), 12);
    EXPECT_EQ(g.divergence(), Divergence::ZeroPivot);
}

TEST(GradeTest, TheStrainIsThatOfTheMostStretchedOrSqueezedInPlaneSpring) {
    GlobalsGuard guard;
    const auto f = bareFabric(4);
    addSpring(*f, STRETCH, 0, 1, 1.0);
    addSpring(*f, SHEAR, 1, 2, 2.0);
    addSpring(*f, BEND, 2, 3, 1.0);
    f->x(3) = 1.25;            // spring 0: 1.25 long, strain 0.25
    f->x(6) = 1.25 - 1.5;      // spring 1: 1.5 long, strain 0.25 squeezed
    f->x(9) = f->x(6) + 0.01;  // the bend spring, squeezed by 99 %, does not count
    EXPECT_DOUBLE_EQ(largestStrain(f->mesh, f->x), 0.25);
    f->x(3) = 1.3;
    EXPECT_DOUBLE_EQ(largestStrain(f->mesh, f->x), 0.3);
    f->x(5) = kNaN;
    EXPECT_TRUE(std::isnan(largestStrain(f->mesh, f->x)));
}

// Cells of the stability map a few presses either side of an edge, run on the physics as
// lintor-bench runs them, for long enough that each shows its grade (a rough cell is rough
// from its second window, a diverged one flies apart within 120 steps).
TEST(GradeTest, CellsEitherSideOfAnEdgeGetTheirGrades) {
    constexpr int kSteps = 400;
    constexpr double kKeyFactor = 1.1;
    const struct {
        const char* name;
        double* value;
        int presses;  // of the key that multiplies the value
        int sweeps;
        Grade grade;
    } cells[] = {
        {"start sheet, 9 sweeps", &STRETCH_KS, 0, 9, Grade::Smooth},
        {"A, 9 sweeps", &STRETCH_KS, 1, 9, Grade::Diverged},
        {"AAAA, 12 sweeps", &STRETCH_KS, 4, 12, Grade::Smooth},
        {"AAAAAAA, 12 sweeps", &STRETCH_KS, 7, 12, Grade::Rough},
        {"AAAAAAA, 18 sweeps", &STRETCH_KS, 7, 18, Grade::Smooth},
        {"A x 9, 10 sweeps", &STRETCH_KS, 9, 10, Grade::Diverged},
        {"V x 12, 18 sweeps", &SHEAR_KS, 12, 18, Grade::Smooth},
        {"V x 12, 12 sweeps", &SHEAR_KS, 12, 12, Grade::Rough},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.name);
        GlobalsGuard guard;
        const auto f = freshSheet();
        for (int k = 0; k < cell.presses; ++k) {
            *cell.value *= kKeyFactor;
        }
        SolveSettings settings;
        settings.sweeps = cell.sweeps;
        settings.measureResidual = true;
        const Centre start = centreOf(f->x);
        Grader grader(kBlowUpDistance);
        for (int step = 1; step <= kSteps && grader.grade() != Grade::Diverged; ++step) {
            f->beregnF();
            const SolveReport report = f->step(settings);
            const SheetSpread spread = measureSpread(f->x, f->v, start);
            grader.addStep({report.residual, spread.fastestSpeed, spread.farthestDistance,
                            largestStrain(f->mesh, f->x)});
        }
        EXPECT_EQ(grader.grade(), cell.grade) << "strain " << grader.strain();
    }
}

}  // namespace
