// How vevra-bench grades its sheet by the tools' rule: the box is the sheet's own, twice its
// reach at rest, where lintor's 20 m would not even hold the 20 x 20 sheet at rest; and the
// rule follows the relative residual, a NaN of which is a state gone wrong.
#include "sheet_grade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

run::StepMeasures calm() {
    run::StepMeasures m;
    m.residual = 2e6;  // ||r|| of a large sheet; the rule does not see it
    m.relativeResidual = 0.25;
    m.fastestSpeed = 3.0;
    m.farthestDistance = 8.0;
    m.largestStrain = 0.05;
    return m;
}

TEST(SheetGrade, TheBoxIsTwiceTheSheetsReachAtRest) {
    const struct {
        int grid;
        double box;  // m: corners (2 m by 1 m a cell) from the centre, twice
    } cases[] = {{10, 2.0 * std::hypot(9.0, 4.5)}, {20, 2.0 * std::hypot(19.0, 9.5)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        const double reach = run::SheetMeasures(c.grid, c.grid).startReach();
        EXPECT_DOUBLE_EQ(run::sheetGrader(reach).boxDistance(), c.box);
        // The sheet as it starts, and held at its box's edge, stays in.
        for (const double farthest : {reach, c.box}) {
            Grader grader = run::sheetGrader(reach);
            run::StepMeasures m = calm();
            m.farthestDistance = farthest;
            EXPECT_EQ(grader.addStep(run::gradedMeasures(m)), Grade::Smooth) << farthest;
        }
        Grader grader = run::sheetGrader(reach);
        run::StepMeasures m = calm();
        m.farthestDistance = std::nextafter(c.box, 1e9);
        grader.addStep(run::gradedMeasures(m));
        EXPECT_EQ(grader.divergence(), Divergence::OutOfBox);
    }
}

TEST(SheetGrade, TheRuleFollowsTheRelativeResidual) {
    const StepMeasures graded = run::gradedMeasures(calm());
    EXPECT_EQ(graded.residual, 0.25);
    EXPECT_EQ(graded.fastest, 3.0);
    EXPECT_EQ(graded.farthest, 8.0);
    EXPECT_EQ(graded.strain, 0.05);

    // The GPU step measures its residual at every step: a NaN one diverges the run.
    run::StepMeasures bad = calm();
    bad.relativeResidual = std::numeric_limits<double>::quiet_NaN();
    Grader grader = run::sheetGrader(run::SheetMeasures(10, 10).startReach());
    grader.addStep(run::gradedMeasures(calm()));
    grader.addStep(run::gradedMeasures(bad));
    EXPECT_EQ(grader.divergedAt(), 2);
    EXPECT_EQ(grader.divergence(), Divergence::NotFinite);
}

}  // namespace
