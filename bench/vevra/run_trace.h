// The trace of vevra-bench --trace: a first line with the run's settings, one CSV line a step
// with what the solve left and how the sheet has spread, and one closing line with the run's
// grade (sheet_grade.h) and the measures that decided it, written as lintor-bench writes its
// own (bench/trace/grade_line.h):
//
//     # grid 10 x 10, 30 iterations a step
//     step,residual,relative_residual,fastest_m_per_s,farthest_m,largest_strain
//     1,3.512345e-02,1.1234e-04,0.0981,4.5012,0.0001
//     ...
//     # smooth: strain ...      or      # diverged at step K: ...
//
// The first and the closing line are CSV comments, so the file reads as a table.
#pragma once

#include <cstdio>
#include <string>

#include "lintor/physics/grade.h"
#include "sheet_measures.h"

namespace run {

class Trace {
  public:
    // Grades the run of a sheet whose farthest particle starts `startReach` m from its centre.
    explicit Trace(double startReach);

    // Writes to standard output for "-", else to the named file; false, with the reason in
    // `error`, when the file cannot be opened.
    bool open(const std::string& path, int grid, int iterations, std::string& error);
    // The line of one step; true once the run has diverged.
    bool addStep(int step, const StepMeasures& measures);
    // The closing line, then closes the file; false, with the reason in `error`, when anything
    // of the trace could not be written.
    bool close(std::string& error);

  private:
    FILE* m_out = nullptr;
    std::string m_path;
    Grader m_grader;
};

}  // namespace run
