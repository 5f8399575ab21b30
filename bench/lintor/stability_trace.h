// The trace of lintor-bench --trace: one CSV line a step with what the solve did, how far the
// sheet has spread and its largest spring strain, then one closing line with the run's grade
// (lintor/physics/grade.h) and the measures that decided it, written as vevra-bench writes its
// own (bench/trace/grade_line.h), and what the tolerance did not reach:
//
//     # STRETCH_KS=11000.000000000002 ... w=1; 9 sweeps a step
//     step,sweeps,residual,fastest_m_per_s,farthest_m,largest_strain
//     1,9,4.123456e-02,0.0981,3.8891,0.0012
//     ...
//     # smooth: strain 0.1066, fastest 19.91 m/s, residual 0.7328; ...
//     # rough: strain 1.507, fastest 136.4 m/s, residual 0.5652, from step 300; ...
//     # diverged at step 112: a particle farther than 20 m from the start centre; ...
//
// The first line gives every tunable's value as the run used it, exactly (17 digits), and the
// solve settings; it is a CSV comment, as the closing line is, so the file reads as a table.
#pragma once

#include <cstdio>
#include <string>

#include "lintor/physics/blow_up.h"
#include "lintor/physics/grade.h"
#include "lintor/physics/solve_settings.h"

class StabilityTrace {
  public:
    // Writes to standard output for "-", else to the named file, and starts with the tunables
    // and the settings; false, with the reason in `error`, when the file cannot be opened.
    bool open(const std::string& path, const SolveSettings& settings, std::string& error);
    // The line of one step, graded; true once the run has diverged.
    bool addStep(int step, const SolveReport& report, const StepMeasures& measures);
    // The step just added met a zero pivot: the run diverged at it.
    void zeroPivot() { m_grader.divergeOnZeroPivot(); }
    // The closing line, then closes the file; false, with the reason in `error`, when anything
    // of the trace could not be written.
    bool close(std::string& error);

  private:
    FILE* m_out = nullptr;
    std::string m_path;
    Grader m_grader{kBlowUpDistance};
    int m_capRanOut = 0;  // steps whose tolerance was not reached within the cap
    int m_cap = 0;
};
