// The closing line that both tools' traces end with, whole, for a run of each grade and every
// cause of divergence: scripts take the outcome from it, and lintor-bench's and vevra-bench's
// boxes are written each as its own (a whole 20 m, a measured box to a tenth of a metre).
#include "bench/trace/grade_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "lintor/physics/blow_up_limits.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr StepMeasures kCalm = {0.5, 3.0, 8.0, 0.05};

// What every closing line ends with, after `steps` steps.
std::string tail(int steps) {
    return " (strain and residual: the largest median over 100 steps, rough above strain 0.18; "
           "fastest: after step 200; " +
           std::to_string(steps) + " steps)";
}

TEST(GradeLine, NamesTheGradeAndWhatDecidedIt) {
    // The boxes vevra-bench gives its 10 x 10 and 18 x 18 sheets: twice their reach at rest.
    const double box10 = 2.0 * std::hypot(9.0, 4.5);
    const double box18 = 2.0 * std::hypot(17.0, 8.5);
    const struct {
        const char* name;
        double box;
        int steps;
        std::function<StepMeasures(int)> at;  // step k, from 1
        int zeroPivotAt;                      // 0: none
        std::string head;                     // the line before its tail
        int graded;                           // the steps the tail counts
    } cases[] = {
        {"smooth before a whole window", kBlowUpDistance, 5, [](int) { return kCalm; }, 0,
         "# smooth: strain 0.05, fastest 0 m/s, residual 0.5", 5},
        {"no step", kBlowUpDistance, 0, [](int) { return kCalm; }, 0,
         "# smooth: strain nan, fastest 0 m/s, residual nan", 0},
        {"rough from the second window", kBlowUpDistance, 300,
         [](int k) {
             StepMeasures m = kCalm;
             m.strain = k > 100 ? 0.3 : m.strain;
             m.fastest = k == 250 ? 12.0 : m.fastest;
             return m;
         },
         0, "# rough: strain 0.3, fastest 12 m/s, residual 0.5, from step 200", 300},
        {"out of lintor's box", kBlowUpDistance, 300,
         [](int k) {
             StepMeasures m = kCalm;
             m.farthest = k == 51 ? 21.5 : m.farthest;
             return m;
         },
         0,
         "# diverged at step 51: a particle farther than 20 m from the start centre; that step: "
         "fastest 3 m/s, farthest 21.5 m, strain 0.05; before it: strain 0.05, residual 0.5",
         51},
        {"out of a measured box", box10, 300,
         [](int k) {
             StepMeasures m = kCalm;
             m.farthest = k == 3 ? 25.0 : m.farthest;
             return m;
         },
         0,
         "# diverged at step 3: a particle farther than 20.1 m from the start centre; that step: "
         "fastest 3 m/s, farthest 25 m, strain 0.05; before it: strain 0.05, residual 0.5",
         3},
        {"out of a measured box a hair above a whole number", box18, 300,
         [](int k) {
             StepMeasures m = kCalm;
             m.farthest = k == 3 ? 40.0 : m.farthest;
             return m;
         },
         0,
         "# diverged at step 3: a particle farther than 38.0 m from the start centre; that step: "
         "fastest 3 m/s, farthest 40 m, strain 0.05; before it: strain 0.05, residual 0.5",
         3},
        {"too fast for too long", kBlowUpDistance, 300,
         [](int) {
             StepMeasures m = kCalm;
             m.fastest = 150.0;
             return m;
         },
         0,
         "# diverged at step 20: the fastest particle above 100 m/s for 20 steps in a row; that "
         "step: fastest 150 m/s, farthest 8 m, strain 0.05; before it: strain 0.05, residual 0.5",
         20},
        {"not finite", kBlowUpDistance, 300,
         [](int k) {
             StepMeasures m = kCalm;
             m.strain = k == 2 ? kNaN : m.strain;
             return m;
         },
         0,
         "# diverged at step 2: a value is not finite; that step: fastest 3 m/s, farthest 8 m, "
         "strain nan; before it: strain 0.05, residual 0.5",
         2},
        {"a zero pivot", kBlowUpDistance, 300, [](int) { return kCalm; }, 1,
         "# diverged at step 1: a zero pivot in the inversion of a diagonal block; that step: "
         "fastest 3 m/s, farthest 8 m, strain 0.05; before it: strain 0.05, residual 0.5",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grader grader(c.box);
        for (int k = 1; k <= c.steps; ++k) {
            grader.addStep(c.at(k));
            if (k == c.zeroPivotAt) {
                grader.divergeOnZeroPivot();
            }
        }
        EXPECT_EQ(gradeLine(grader), c.head + tail(c.graded));
    }
}

}  // namespace
