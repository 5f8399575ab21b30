// CompactLayout: the step's matrices on arrays of their own, each block
// stored once. A spring's two diagonal blocks are the same bits (u_a u_a^T
// and u_b u_b^T are one product, since u_a = -u_b exactly), and so are its
// two off-diagonal blocks, each the negation of the diagonal block and, like
// it, symmetric. So dF/dx, dF/dv and A keep six doubles a block (the upper
// triangle, element (r, c) at kSymmetric[3r + c]): one block per particle,
// the sum of its springs' diagonal blocks, and one per pair of particles
// joined by springs, in the order of the upper triangle's rows (pair (i, j),
// i < j, in row i, by j).
//
// dF/dv's pair blocks are not kept: the force evaluation sums them into A's
// place and forms A's pair blocks there with the dt of that moment, which is
// the step's unless dt changed in between; then the step sums them again
// from the spring states, with the constants the evaluation read, and so
// does a reader that wants them.
//
// Every row lists its neighbours in the order of its columns, each with the
// index of the pair's block, so the walks of a row meet its blocks in the
// order the linked rows hold them: the sums are the literal step's, term for
// term. Only the diagonal inverses keep nine doubles: the inversion is not
// symmetric in its rounding.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lintor/physics/kind_constants.h"
#include "lintor/physics/mat3.h"

struct CompactLayout {
    // Doubles of a stored symmetric block.
    static constexpr int kStored = 6;
    static constexpr int kSymmetric[9] = {0, 1, 2, 1, 3, 4, 2, 4, 5};

    // One entry of a row's list: a neighbour and the pair's block.
    struct Neighbour {
        std::int32_t col;
        std::int32_t block;
    };

    // Whether the step can run on the layout: every spring joins two
    // different particles of the sheet and the filter holds one identity or
    // zero block per particle. Otherwise the literal containers step.
    bool usable = false;
    int n = 0;
    // Row i: neighbours[neighbourStart[i] .. neighbourStart[i + 1] - 1], the
    // first lowerCount[i] of them left of the diagonal.
    std::vector<std::int32_t> neighbourStart;
    std::vector<std::int32_t> lowerCount;
    std::vector<Neighbour> neighbours;
    // Row i's blocks right of the diagonal are upperStart[i] ..
    // upperStart[i + 1] - 1, in the order of the row's pattern, which holds
    // the diagonal block just before them.
    std::vector<std::int32_t> upperStart;
    // Whether no two springs join the same pair (then a pair's block is one
    // spring's, written at once rather than summed).
    bool onePerPair = false;
    // Per particle: whether a spring touches it (its row then has a
    // diagonal block) and whether the filter frees it.
    std::vector<std::uint8_t> hasSprings;
    std::vector<std::uint8_t> free;

    // kStored doubles a pair, then a particle.
    std::vector<double> dFdxPair, APair;
    std::vector<double> dFdxDiagonal, dFdvDiagonal, ADiagonal;
    // The spring constants the force evaluation read (none before it: the
    // tunables are not read while the program's globals are made), and the h
    // it formed A's pair blocks with.
    std::optional<KindConstants> constants;
    double pairH = 0.0;
    // Whether the last force evaluation wrote the Jacobians here (the step
    // then runs here too).
    bool holdsJacobians = false;
    // Whether A has been formed from the Jacobians on this layout, and the h
    // it was formed with.
    bool holdsSystem = false;
    double h = 0.0;
};
