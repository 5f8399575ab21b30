// The strain limit: after a step's integration, two passes over the stretch and shear springs
// that pull each back towards a band around its rest length r. A spring shorter than
// (1 - band) r or longer than (1 + band) r moves its free ends along itself by a third of its
// length's distance d from the band, each towards or away from the other (shortening or
// lengthening the spring by 2d / 3); a free end whose other end is fixed moves 2d / 3 alone, and
// a spring with both ends fixed is left as it is. The passes work on the current positions, in
// the springs' order, each spring seeing the moves of those before it.
//
// The bend springs are left alone: they span two cells, and a hanging sheet folds, which
// shortens them far past any band. Held within the band they would stiffen the sheet against
// its folds, and the start sheet itself would crumple.
//
// A moved particle also takes the velocity its move implies, move / h, so the next step starts
// from a velocity that agrees with where the particle now is. On the in-plane springs alone
// moving the positions alone would grade alike; the velocities are moved as the way that also
// held when the limit reached the bend springs. The runs behind both choices are in
// docs/lintor.md ("Solver effort").
#pragma once

#include "lintor/physics/tri_mesh.h"
#include "lintor/sparse/array.h"

// The band of --strain-limit when none is given: 10 % either side of the rest length.
constexpr double kDefaultStrainBand = 0.1;
// Passes over the springs after each step.
constexpr int kStrainLimitPasses = 2;

// Limits the springs of the mesh in x (3n coordinates); particles 0 .. fixed - 1 are fixed. A
// moved particle's velocity in v changes by its move / h (h in s).
void limitStrain(const TriMesh& mesh, int fixed, double band, double h, Array& x, Array& v);
