// vevra's sheet graded by lintor-bench's rule (lintor/physics/grade.h), which the tools share:
// the box a run of the sheet is held to, and what the grader takes of each step's measures
// (sheet_measures.h). This is the one place where vevra's measures meet the rule.
//
// The box: vevra's sheet grows with the grid (2 m by 1 m a cell, where lintor's is 5.5 m square
// at any grid), so lintor's box of 20 m would hold the 10 x 10 sheet but not the 20 x 20 one,
// whose corners start 21.2 m from its centre. The box is twice the sheet's own reach at rest
// instead, 20.1 m on the 10 x 10 sheet. The rule's zero pivot is never raised here: the GPU
// step has no such report (its preconditioner maps a zero pivot to 0).
#pragma once

#include "lintor/physics/grade.h"
#include "sheet_measures.h"

namespace run {

// The box's radius in farthest distances of the sheet at rest from its centre.
constexpr double kBoxPerStartReach = 2.0;

// The grader of a run of a sheet whose farthest particle starts `startReach` m from its centre.
Grader sheetGrader(double startReach);

// The grader's measures of a step (the global StepMeasures) from vevra's (run::StepMeasures).
::StepMeasures gradedMeasures(const StepMeasures& step);

}  // namespace run
