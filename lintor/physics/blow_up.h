// When a run of the sheet has blown up, measured over the whole state against the limits of
// blow_up_limits.h.
#pragma once

#include "lintor/physics/blow_up_limits.h"
#include "lintor/sparse/array.h"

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
