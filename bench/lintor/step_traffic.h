// The bytes one step of the compact path moves between the core and memory,
// counted from the sizes of the arrays each of its passes reads and writes:
// every array a pass touches counts once for that pass, whole, read or
// written (twice when it is both), as if no pass found anything in the cache
// that the pass before left there. It is a model of the step's compulsory
// traffic, not a measurement: an array a pass reads from several places
// (x and v of a spring's two ends, a row's neighbours' iterate) counts once,
// and a write is not counted again for the line the cache fetches before it.
//
// Divided by the time of a step it gives the bandwidth the step reaches;
// beside it the benchmark times a triad, a[i] = b[i] + s c[i] over three
// arrays of the same total size, which moves the bytes it counts at the
// speed memory allows, so the two say whether memory bounds the step.
#pragma once

#include <cstddef>

#include "lintor/physics/fabric.h"

struct StepTraffic {
    double springs = 0.0;  // the spring evaluation
    double gathers = 0.0;  // the rows' gathers of F and the Jacobians
    double system = 0.0;   // A's diagonal blocks, their inverses, the start
    double sweeps = 0.0;   // every sweep, the first and the last with their extra work
    double total() const { return springs + gathers + system + sweeps; }
    // The bytes of every array the step touches, each once.
    double footprint = 0.0;
};

// a[i] = b[i] + s c[i] over all of a, b and c: the triad of the bandwidth
// benchmarks, with the step's compiler flags (no fused multiply-add).
void triad(double* a, const double* b, const double* c, double s, std::size_t count);

// The traffic of a step of f with the given number of sweeps; f is on the
// compact path and has stepped once.
StepTraffic stepTraffic(const Fabric& f, int sweeps);
