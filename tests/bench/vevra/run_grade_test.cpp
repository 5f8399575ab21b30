// vevra-bench grades a run by lintor-bench's rule, in code of its own: the two programs share no
// code. Both graders get the same runs here, a few on each side of every edge of the rule, and
// must agree on the grade, the step and the cause of a divergence, the first rough window and
// the measures they report; and the constants of the rule must be the same. vevra's box is its
// sheet's own (twice its reach at rest): given a sheet whose reach is 10 m, it is lintor's 20 m.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "lintor/physics/blow_up.h"
#include "lintor/physics/grade.h"
#include "run_grade.h"

namespace {

// The reach at rest at which vevra's box is lintor's.
constexpr double kLintorReach = kBlowUpDistance / run::Grader::kBoxPerStartReach;

struct Measures {
    double residual, fastest, farthest, strain;
};

struct RunCase {
    const char* label;
    int steps;
    std::function<Measures(int step)> at;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.label;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sheet that hangs: slow, near its rest lengths, the solve converged.
Measures hanging(int step) {
    return {1e-3 + 1e-5 * (step % 7), 5.0 + 0.01 * (step % 13), 8.0, 0.01 + 1e-4 * (step % 11)};
}

const RunCase kRuns[] = {
    {"Smooth", 450, hanging},
    // A window median just below and just above the rough strain.
    {"StrainJustBelow", 300,
     [](int s) {
         Measures m = hanging(s);
         m.strain = s > 100 ? 0.179 : m.strain;
         return m;
     }},
    {"RoughFromItsSecondWindow", 300,
     [](int s) {
         Measures m = hanging(s);
         m.strain = s > 140 ? 0.25 : m.strain;
         return m;
     }},
    // One crumpled step in ten does not make a window rough; every other step does.
    {"FewRoughSteps", 300,
     [](int s) {
         Measures m = hanging(s);
         m.strain = s % 10 == 0 ? 0.9 : m.strain;
         return m;
     }},
    {"HalfRoughSteps", 300,
     [](int s) {
         Measures m = hanging(s);
         m.strain = s % 2 == 0 ? 0.9 : m.strain;
         return m;
     }},
    // Above the speed limit for 19 steps in a row, and for 20.
    {"FastForNineteenSteps", 300,
     [](int s) {
         Measures m = hanging(s);
         m.fastest = s >= 50 && s < 69 ? 150.0 : m.fastest;
         return m;
     }},
    {"FastForTwentySteps", 300,
     [](int s) {
         Measures m = hanging(s);
         m.fastest = s >= 50 && s < 70 ? 150.0 : m.fastest;
         return m;
     }},
    {"OutOfTheBox", 300,
     [](int s) {
         Measures m = hanging(s);
         m.farthest = s >= 230 ? kBlowUpDistance + 0.1 : m.farthest;
         return m;
     }},
    {"AtTheBoxEdge", 300,
     [](int s) {
         Measures m = hanging(s);
         m.farthest = kBlowUpDistance;
         return m;
     }},
    {"NotFinite", 300,
     [](int s) {
         Measures m = hanging(s);
         m.strain = s == 7 ? kNaN : m.strain;
         return m;
     }},
    {"FastAfterTheFall", 300,
     [](int s) {
         Measures m = hanging(s);
         m.fastest = s == 199 ? 90.0 : s == 201 ? 60.0 : m.fastest;
         return m;
     }},
};

class VevraRunGrade : public testing::TestWithParam<RunCase> {};

TEST_P(VevraRunGrade, GradesAsLintorDoes) {
    const RunCase& c = GetParam();
    Grader lintor;
    run::Grader vevra(kLintorReach);
    for (int step = 1; step <= c.steps; ++step) {
        const Measures m = c.at(step);
        const Grade l = lintor.addStep({m.residual, m.fastest, m.farthest, m.strain});
        run::StepMeasures v;
        v.relativeResidual = m.residual;
        v.fastestSpeed = m.fastest;
        v.farthestDistance = m.farthest;
        v.largestStrain = m.strain;
        const run::Grade g = vevra.addStep(v);
        ASSERT_STREQ(run::gradeName(g), gradeName(l)) << "at step " << step;
    }
    EXPECT_EQ(vevra.steps(), lintor.steps());
    EXPECT_EQ(vevra.divergedAt(), lintor.divergedAt());
    EXPECT_EQ(static_cast<int>(vevra.divergence()), static_cast<int>(lintor.divergence()));
    EXPECT_EQ(vevra.roughFrom(), lintor.roughFrom());
    EXPECT_EQ(vevra.strain(), lintor.strain());
    EXPECT_EQ(vevra.fastest(), lintor.fastest());
    EXPECT_EQ(vevra.residual(), lintor.residual());
}

INSTANTIATE_TEST_SUITE_P(Runs, VevraRunGrade, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(VevraRunGradeRule, HasLintorsConstants) {
    EXPECT_EQ(run::Grader::kWindowSteps, Grader::kWindowSteps);
    EXPECT_EQ(run::Grader::kRoughStrain, Grader::kRoughStrain);
    EXPECT_EQ(run::Grader::kTransientSteps, Grader::kTransientSteps);
    EXPECT_EQ(run::Grader::kFastStepsToDiverge, Grader::kFastStepsToDiverge);
    EXPECT_EQ(run::Grader::kDivergedSpeed, kBlowUpSpeed);
    // The causes of divergence in the same order; lintor's last, the zero pivot, is its own.
    EXPECT_EQ(static_cast<int>(run::Divergence::TooFast), static_cast<int>(Divergence::TooFast));
}

}  // namespace
