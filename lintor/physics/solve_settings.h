// How hard the step's solver works, and what it reports back. The step is
// given a SolveSettings and returns a SolveReport; a default SolveSettings is
// the solve the cloth's constants were tuned with: exactly kDefaultSweeps
// sweeps and no residual, so a step given it computes what it always has.
//
// The residual is that of the filtered system S A X = S B (S the filter),
// relative to the filtered right-hand side: ||S (B - A X)|| / ||S B||, in
// the Euclidean norm over all 3n components.
#pragma once

#include <limits>

struct SolveSettings {
    // Jacobi sweeps a step does when no tolerance is set.
    static constexpr int kDefaultSweeps = 9;

    // Exactly this many sweeps, when tolerance is 0.
    int sweeps = kDefaultSweeps;
    // Above 0: sweep until the relative residual is at most this, or until
    // maxSweeps sweeps are done, whichever comes first.
    double tolerance = 0.0;
    int maxSweeps = 0;
    // With a fixed count: also compute the relative residual after the last
    // sweep (the tolerance mode always does).
    bool measureResidual = false;
    // Above 0: after the integration the strain limit (strain_limit.h) pulls every stretch and
    // shear spring back within this share of its rest length, either side; 0, no limit.
    double strainBand = 0.0;
};

struct SolveReport {
    int sweeps = 0;  // sweeps done
    // Relative residual of the result; NaN when it was not measured.
    double residual = std::numeric_limits<double>::quiet_NaN();
    // False only when a tolerance was set and maxSweeps ran out before it.
    bool reachedTolerance = true;
};
