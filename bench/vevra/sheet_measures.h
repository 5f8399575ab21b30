// What the vevra tools measure of the sheet after a step, read back from the simulator's
// render targets: the conjugate-gradient residual the solve left, the fastest particle, how
// far the sheet has spread from where its centre started, and how far its springs are
// stretched. Reading back waits for the step's passes, so a run measures only when asked.
//
// The springs are those of the GPU step: every particle to each neighbour within two columns
// and two rows, at rest at their start length (particle (c, r) starts at (2c, r, 0)).
#pragma once

#include <array>
#include <vector>

#include "vevra/app/simulator.h"

namespace run {

// The whole W x H vector texture of a role, four floats a texel (floats 0 to 2 the vector).
std::vector<float> readRole(Simulator& sim, Simulator::Role role, int width, int height);

struct StepMeasures {
    double residual = 0.0;          // ||r|| after the solve, m/s^2
    double relativeResidual = 0.0;  // ||r|| / ||b||, 0 when b is 0
    double fastestSpeed = 0.0;      // largest |v| of a particle, m/s
    double farthestDistance = 0.0;  // largest distance of a particle from the start centre, m
    double largestStrain = 0.0;     // largest |L / L0 - 1| of a spring
};

class SheetMeasures {
  public:
    // The start sheet of a width x height simulator: its centre and its springs.
    SheetMeasures(int width, int height);

    StepMeasures measure(Simulator& sim) const;
    // The largest distance of a particle of the sheet at rest from its centre, m.
    double startReach() const;

  private:
    struct Spring {
        int p, q;
        double rest;  // m
    };
    int m_width;
    int m_height;
    std::array<double, 3> m_startCentre;
    std::vector<Spring> m_springs;
};

}  // namespace run
