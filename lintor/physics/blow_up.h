// When a run of the sheet has blown up. An approximate solve that leaves too
// much of a stiff system unsolved feeds its error into the next step, and the
// sheet's energy then grows without bound: its fastest particle passes
// kBlowUpSpeed, or particles fly off, farther than kBlowUpDistance from where
// the sheet's centre started. The sheet that runs well stays far below both:
// with the start constants it hangs within about 8 m of its start centre and
// its fastest particle stays below 20 m/s.
#pragma once

#include "lintor/sparse/array.h"

// Speed of the fastest particle beyond which the sheet has blown up, m/s.
constexpr double kBlowUpSpeed = 100.0;
// Distance from the start centre beyond which it has blown up, m.
constexpr double kBlowUpDistance = 20.0;

struct SheetSpread {
    double fastestSpeed = 0.0;      // largest |v| of a particle, m/s
    double farthestDistance = 0.0;  // largest distance of a particle from the start centre, m
};

// The mean position of the particles in x (3n coordinates), in double.
struct Centre {
    double c[3] = {0.0, 0.0, 0.0};
};
Centre centreOf(const Array& x);

SheetSpread measureSpread(const Array& x, const Array& v, const Centre& start);

// True once either limit is passed; a NaN anywhere in the state counts.
bool blownUp(const SheetSpread& spread);
