#include "sheet_grade.h"

#include <cmath>
#include <limits>

namespace run {

Grader sheetGrader(double startReach) {
    return Grader(kBoxPerStartReach * startReach);
}

// The grader follows the relative residual, which says how far the solve went on any sheet,
// not ||r||, which grows with the sheet. vevra measures it at every step, so a NaN there is a
// state gone wrong, not a residual left unmeasured (the grader's NaN): it goes to the grader as
// infinite, which counts as not finite.
::StepMeasures gradedMeasures(const StepMeasures& step) {
    const double residual = std::isnan(step.relativeResidual)
                                ? std::numeric_limits<double>::infinity()
                                : step.relativeResidual;
    return {residual, step.fastestSpeed, step.farthestDistance, step.largestStrain};
}

}  // namespace run
