// FlatCloth: the same cloth step as Fabric::beregnF and Fabric::step, stage
// for stage and with the same arithmetic in the same order, on plain arrays:
// the block pattern is fixed once in compressed rows (sorted columns per
// block row), every row lists the springs that touch it with the block
// slots they add into, and each matrix or vector of the step is one flat
// array. The force evaluation is the library's: every spring evaluated once
// by the library's own kernel (springState), then every row gathers its
// springs' forces and blocks (springBlock) in spring order. Only the storage
// differs, so it is the yardstick the benchmark measures the linked-list
// containers, their node pool and their guarded access against; and because
// the kernel is shared, the equality test guards the storage, not the
// kernel's formula, which its own tests pin.
#pragma once

#include <vector>

#include "lintor/physics/fabric.h"

class FlatCloth {
  public:
    // Copies the particles, springs, filter and rest state of an initialised
    // Fabric, which must not have stepped yet.
    explicit FlatCloth(const Fabric& built);

    void beregnF();
    void step();

    int n;
    std::vector<double> x, v, F, acc;

  private:
    struct SpringEnds {
        int a, b;
        int kind;
        double rest;
    };
    // A spring as seen from the row of one of its ends.
    struct RowSpring {
        int spring;
        int otherSlot;  // the block towards the other end
        bool atB;
    };

    void solveJacobi();
    // y = filter x, block by block.
    void applyFilter(double* y, const double* x) const;

    int fixed;
    double w;
    bool massBuilt = false;
    std::vector<SpringEnds> springs;
    std::vector<SpringState> states;
    std::vector<int> rowSpringStart;  // n + 1 entries
    std::vector<RowSpring> rowSprings;
    std::vector<int> rowStart;  // n + 1 entries
    std::vector<int> col;       // one per block
    std::vector<int> diagSlot;  // n entries
    // 9 doubles per block of the pattern.
    std::vector<double> dFdx, dFdv, M, hdFdv, h2dFdx, dFsum, A;
    std::vector<double> filterBlocks;  // 9 doubles per particle
    std::vector<double> hv, dFdxHv, fSum, rhs, q, bF;
    std::vector<Mat3> diagInverse;
};
