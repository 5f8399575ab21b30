// The trace of lintor-bench --trace: one CSV line a step with what the solve did and how far the
// sheet has spread, then one closing line with the outcome, by the blow-up criteria of
// lintor/physics/blow_up.h:
//
//     # STRETCH_KS=11000.000000000002 ... w=1; 9 sweeps a step
//     step,sweeps,residual,fastest_m_per_s,farthest_m
//     1,9,4.123456e-02,0.0981,3.8891
//     ...
//     # blew up at step 109: ...      or      # stable for 3000 steps: ...
//
// The first line gives every tunable's value as the run used it, exactly (17 digits), and the
// solve settings. It and the closing line are CSV comments, so the file reads as a table; the
// closing line starts with a fixed text, so a script can take the outcome from it.
#pragma once

#include <cstdio>
#include <string>

#include "lintor/physics/blow_up.h"
#include "lintor/physics/solve_settings.h"

class StabilityTrace {
  public:
    // Writes to standard output for "-", else to the named file, and starts with the tunables
    // and the settings; false, with the reason in `error`, when the file cannot be opened.
    bool open(const std::string& path, const SolveSettings& settings, std::string& error);
    // The line of one step; true once the sheet has blown up.
    bool addStep(int step, const SolveReport& report, const SheetSpread& spread);
    // The closing line after `steps` steps, then closes the file; false, with the reason in
    // `error`, when anything of the trace could not be written.
    bool close(int steps, std::string& error);

  private:
    FILE* m_out = nullptr;
    std::string m_path;
    int m_blownUpAt = 0;    // the step at which it blew up, 0 while it has not
    SheetSpread m_blowUp;   // the spread at that step
    SheetSpread m_largest;  // the largest speed and distance seen while stable
    int m_capRanOut = 0;    // steps whose tolerance was not reached within the cap
    int m_cap = 0;
};
