// FlatCloth: the same cloth step as Fabric::beregnF and Fabric::step, stage
// for stage and with the same arithmetic in the same order, on plain arrays:
// the block pattern is fixed once in compressed rows (sorted columns per
// block row), every spring knows the four block slots it adds into, and each
// matrix or vector of the step is one flat array. Each spring's force and
// blocks come from the library's own kernel (springForce). Only the storage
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
    struct SpringSlots {
        int a, b;
        int kind;
        double rest;
        int slot[4];  // blocks (a, a), (a, b), (b, a), (b, b)
    };

    void solveJacobi();
    // y = filter x, block by block.
    void applyFilter(double* y, const double* x) const;

    int fixed;
    double w;
    bool massBuilt = false;
    std::vector<SpringSlots> springs;
    std::vector<int> rowStart;  // n + 1 entries
    std::vector<int> col;       // one per block
    std::vector<int> diagSlot;  // n entries
    // 9 doubles per block of the pattern.
    std::vector<double> dFdx, dFdv, M, hdFdv, h2dFdx, dFsum, A;
    std::vector<double> filterBlocks;  // 9 doubles per particle
    std::vector<double> hv, dFdxHv, fSum, rhs, q, bF;
    std::vector<Mat3> diagInverse;
};
