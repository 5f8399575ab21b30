// Forces and their Jacobians: gravity plus one damped spring per entry of the
// mesh's edge list. For a spring from a to b with direction n (unit, a to b),
// length L, rest length r, extension ext = L - r and rate s = n . (vb - va),
// the force on a is n (ks ext + kd s) and its opposite acts on b. The blocks
// of dF/dx are -ks sigma n n^T plus a diagonal term from g = 1/L - |d|^2/L^3,
// those of dF/dv are -kd sigma n n^T, with sigma = +1 on the diagonal blocks
// (a, a), (b, b) and -1 on (a, b), (b, a).
//
// Positions and velocities enter as single-precision vectors and the spring
// direction and force are single-precision vectors; lengths, coefficients,
// Jacobian entries and every sum are double.
#include <algorithm>
#include <cmath>

#include "lintor/physics/fabric.h"

namespace {

// Gravitational acceleration along +z, m/s^2.
constexpr double kGravity = 9.81;
// Stands in for the length of a spring whose ends coincide, metres.
constexpr double kZeroLength = 1e-22;

struct SpringConstants {
    double ks;
    double kd;
};

SpringConstants constantsFor(int kind) {
    switch (kind) {
        case STRETCH:
            return {STRETCH_KS, STRETCH_KD};
        case BEND:
            return {BEND_KS, BEND_KD};
        case SHEAR:
            return {SHEAR_KS, SHEAR_KD};
        default:
            return {0.0, 0.0};
    }
}

[[gnu::always_inline]] inline Vek3 particle(const Array& a, int p) {
    return Vek3(static_cast<float>(a(3 * p)), static_cast<float>(a(3 * p + 1)),
                static_cast<float>(a(3 * p + 2)));
}

// Blocks (i, j0) and (i, j1), j0 <= j1, of J, found in one walk of row i
// from its head. A block the row lacks, and an index outside J, go through
// J's own access, which inserts a zero block or stops the program.
void findBlocks(SMatrise& J, int i, int j0, int j1, Mat3*& block0, Mat3*& block1) {
    SNode* node = static_cast<unsigned>(i) < static_cast<unsigned>(J.nRows) ? J.rows[i] : nullptr;
    while (node != nullptr && node->col < j0) {
        node = node->next;
    }
    if (node == nullptr || node->col != j0) {
        block0 = &J(i, j0);
        block1 = &J(i, j1);
        return;
    }
    block0 = &node->block;
    while (node != nullptr && node->col < j1) {
        node = node->next;
    }
    block1 = node != nullptr && node->col == j1 ? &node->block : &J(i, j1);
}

// The four blocks (a, a), (a, b), (b, a), (b, b) of J in that order, two
// row walks.
void springBlocks(SMatrise& J, int a, int b, Mat3* blocks[4]) {
    if (a <= b) {
        findBlocks(J, a, a, b, blocks[0], blocks[1]);
        findBlocks(J, b, a, b, blocks[2], blocks[3]);
    } else {
        findBlocks(J, a, b, a, blocks[1], blocks[0]);
        findBlocks(J, b, b, a, blocks[3], blocks[2]);
    }
}

}  // namespace

// Row p holds p itself (when p has a spring) and every particle joined to p.
// A spring naming a particle outside the sheet is left to the guarded
// accesses of the spring loop, which stop the program.
void Fabric::makeBlockPattern() {
    const int n = mesh.vertexCount;
    std::vector<std::vector<int>> columns(n);
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const int a = mesh.edges[e]->a;
        const int b = mesh.edges[e]->b;
        if (a < 0 || a >= n || b < 0 || b >= n) {
            continue;
        }
        columns[a].insert(columns[a].end(), {a, b});
        columns[b].insert(columns[b].end(), {b, a});
    }
    patternStart.assign(1, 0);
    patternCol.clear();
    for (std::vector<int>& row : columns) {
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        patternCol.insert(patternCol.end(), row.begin(), row.end());
        patternStart.push_back(static_cast<int>(patternCol.size()));
    }
    patternEdgeCount = mesh.edgeCount;
}

// Creates the zero blocks of the pattern row by row, each row from its last
// column to its first so that every block goes in at the head. The row's
// nodes then come off the pool one after another and lie side by side, and
// the lookups of the spring loop and every later pass over the matrix walk
// adjacent memory. The blocks and their sums are the same as without this
// pass: each starts at zero and takes its contributions in spring order.
void Fabric::layOutBlocks(SMatrise& J) {
    const int rowsInPattern = static_cast<int>(patternStart.size()) - 1;
    for (int i = 0; i < rowsInPattern; ++i) {
        for (int k = patternStart[i + 1] - 1; k >= patternStart[i]; --k) {
            J(i, patternCol[k]);
        }
    }
}

void Fabric::beregnF() {
    // 1.
    dFdx.clear();
    dFdv.clear();
    if (patternEdgeCount != mesh.edgeCount) {
        makeBlockPattern();
    }
    layOutBlocks(dFdx);
    layOutBlocks(dFdv);

    // 2. Gravity.
    const int n = mesh.vertexCount;
    for (int p = 0; p < n; ++p) {
        F(3 * p) = 0.0;
        F(3 * p + 1) = 0.0;
        F(3 * p + 2) = kGravity * w;
    }

    // 3. Springs.
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const Spring& spring = *mesh.edges[e];
        const int a = spring.a;
        const int b = spring.b;
        const SpringConstants k = constantsFor(spring.kind);
        const double ks = k.ks;
        const double kd = k.kd;
        const double r = spring.rest;

        // 3.1 - 3.2
        const Vek3 pa = particle(x, a);
        const Vek3 pb = particle(x, b);
        const Vek3 va = particle(v, a);
        const Vek3 vb = particle(v, b);
        const Vek3 d = pb - pa;
        const Vek3 dv = vb - va;

        // 3.3 - 3.4
        const double dd = d.dot(d);
        double L = std::sqrt(dd);
        const double ext = L - r;
        if (L == 0.0) {
            L = kZeroLength;
        }

        // 3.5 - 3.6
        const double q = 1.0 / L;
        const Vek3 u = d.scaled(-q);
        const Vek3 nab = d.scaled(q);
        const double s = nab.dot(dv);

        // 3.7
        const Vek3 f = u.scaled(-ks * ext - kd * s);
        F(3 * a) += f.x;
        F(3 * a + 1) += f.y;
        F(3 * a + 2) += f.z;
        F(3 * b) -= f.x;
        F(3 * b + 1) -= f.y;
        F(3 * b + 2) -= f.z;

        // 3.8
        const double g = q - dd * (q * q * q);
        Mat3* xBlocks[4];
        Mat3* vBlocks[4];
        springBlocks(dFdx, a, b, xBlocks);
        springBlocks(dFdv, a, b, vBlocks);
        const Vek3 dirs[2] = {u, nab};
        for (int pair = 0; pair < 4; ++pair) {
            const int ii = pair / 2;
            const int jj = pair % 2;
            const double sigma = ii == jj ? 1.0 : -1.0;
            const Mat3 O = outer(dirs[ii], dirs[jj]);
            const double G = static_cast<float>(sigma * g);
            // Kx and Kv are added element by element straight into the
            // stored blocks.
            Mat3& Bx = *xBlocks[pair];
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col) {
                    Bx(row, col) +=
                        row == col ? -ks * (G * ext + O(row, col)) - G * s * kd : -ks * O(row, col);
                }
            }
            Mat3& Bv = *vBlocks[pair];
            for (int k = 0; k < 9; ++k) {
                Bv.m[k] += -kd * O.m[k];
            }
        }
    }
}
