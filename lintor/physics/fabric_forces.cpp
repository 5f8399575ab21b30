// Forces and their Jacobians: gravity plus one damped spring per entry of the
// mesh's edge list. For a spring from a to b with direction n (unit, a to b),
// length L, rest length r, extension ext = L - r and rate s = n . (vb - va),
// the force on a is n (ks ext + kd s) and its opposite acts on b. The blocks
// of dF/dx are -ks sigma n n^T plus a diagonal term from g = 1/L - |d|^2/L^3,
// those of dF/dv are -kd sigma n n^T, with sigma = +1 on the diagonal blocks
// (a, a), (b, b) and -1 on (a, b), (b, a). The direction from b to a is -n.
//
// Positions and velocities enter as single-precision vectors and the spring
// direction and force are single-precision vectors; lengths, coefficients,
// Jacobian entries and every sum are double.
#include <algorithm>
#include <cmath>

#include "lintor/physics/fabric.h"

namespace {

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

SNode* rowHead(const SMatrise& J, int i) {
    return static_cast<unsigned>(i) < static_cast<unsigned>(J.nRows) ? J.rows[i] : nullptr;
}

// Blocks (i, cols[0]) and (i, cols[1]), cols ascending, of X and of V, found
// in one walk of row i of both from their heads. The two rows have one
// pattern (both are laid out from it), so the walks stay in step, and
// following the two chains in one loop overlaps their loads. A block not met
// this way (a row off the pattern, a block outside it, an index outside the
// matrix) goes through the matrix's own access, which inserts a zero block or
// stops the program.
void findBlocks(SMatrise& X, SMatrise& V, int i, const int cols[2], Mat3* xBlock[2],
                Mat3* vBlock[2]) {
    SNode* x = rowHead(X, i);
    SNode* v = rowHead(V, i);
    for (int k = 0; k < 2; ++k) {
        const int j = cols[k];
        while (x != nullptr && v != nullptr && x->col < j) {
            x = x->next;
            v = v->next;
        }
        xBlock[k] = x != nullptr && x->col == j ? &x->block : &X(i, j);
        vBlock[k] = v != nullptr && v->col == j ? &v->block : &V(i, j);
    }
}

// The blocks (a, a), (a, b), (b, a), (b, b) of X and of V, in that order.
void springBlocks(SMatrise& X, SMatrise& V, int a, int b, Mat3* xBlocks[4], Mat3* vBlocks[4]) {
    const int cols[2] = {std::min(a, b), std::max(a, b)};
    // Slots of columns a and b among the two found per row.
    const int first = a <= b ? 0 : 1;
    for (int end = 0; end < 2; ++end) {
        Mat3* x[2];
        Mat3* v[2];
        findBlocks(X, V, end == 0 ? a : b, cols, x, v);
        xBlocks[2 * end] = x[first];
        xBlocks[2 * end + 1] = x[1 - first];
        vBlocks[2 * end] = v[first];
        vBlocks[2 * end + 1] = v[1 - first];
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

// Creates the zero blocks of the pattern in reverse, from the last row's last
// column to the first row's first, so that every block goes in at the head.
// The nodes then come off the pool one after another and the whole matrix,
// not only each row, lies in one run of memory in walking order (ascending or
// descending, as the pool hands them out): the lookups of the spring loop and
// every later pass over the matrix walk it as one stream. Built row by row
// forwards, each row ran the other way from the order of the rows, and a
// 40 x 40 step took a tenth longer. The blocks and their sums are the same as
// without this pass: each starts at zero and takes its contributions in
// spring order.
void Fabric::layOutBlocks(SMatrise& J) {
    const int rowsInPattern = static_cast<int>(patternStart.size()) - 1;
    for (int i = rowsInPattern - 1; i >= 0; --i) {
        for (int k = patternStart[i + 1] - 1; k >= patternStart[i]; --k) {
            // Linked in at the head directly while that keeps the row sorted
            // (J starts empty); anything else goes through J's own access.
            const int j = patternCol[k];
            SNode* head = i < J.nRows ? J.rows[i] : nullptr;
            if (i < J.nRows && j < J.nCols && (head == nullptr || head->col > j)) {
                J.rows[i] = newNode(i, j, nullptr, head);
            } else {
                J(i, j);
            }
        }
    }
}

void Fabric::beregnF() {
    startJacobians();
    addGravity();
    for (int e = 0; e < mesh.edgeCount; ++e) {
        addSpring(*mesh.edges[e]);
    }
}

// dF/dx and dF/dv hold exactly the zero blocks of the springs' pattern.
void Fabric::startJacobians() {
    dFdx.clear();
    dFdv.clear();
    if (patternEdgeCount != mesh.edgeCount) {
        makeBlockPattern();
    }
    layOutBlocks(dFdx);
    layOutBlocks(dFdv);
}

// F = the weight of every particle, the force's starting value.
void Fabric::addGravity() {
    for (int p = 0; p < mesh.vertexCount; ++p) {
        F(3 * p) = 0.0;
        F(3 * p + 1) = 0.0;
        F(3 * p + 2) = kGravity * w;
    }
}

void Fabric::addSpring(const Spring& spring) {
    const int a = spring.a;
    const int b = spring.b;
    const SpringConstants k = constantsFor(spring.kind);
    const double ks = k.ks;
    const double kd = k.kd;

    const Vek3 d = particle(x, b) - particle(x, a);
    const Vek3 dv = particle(v, b) - particle(v, a);
    const double lengthSquared = d.dot(d);
    double length = std::sqrt(lengthSquared);
    const double extension = length - spring.rest;
    if (length == 0.0) {
        length = kZeroLength;
    }
    const double inverseLength = 1.0 / length;
    const Vek3 towardA = d.scaled(-inverseLength);
    const Vek3 towardB = d.scaled(inverseLength);
    const double rate = towardB.dot(dv);

    // The force on a; b takes its opposite.
    const Vek3 force = towardA.scaled(-ks * extension - kd * rate);
    F(3 * a) += force.x;
    F(3 * a + 1) += force.y;
    F(3 * a + 2) += force.z;
    F(3 * b) -= force.x;
    F(3 * b + 1) -= force.y;
    F(3 * b + 2) -= force.z;

    // The blocks (a, a), (a, b), (b, a), (b, b), each from the outer product
    // of the two ends' directions and sigma g rounded to float, added
    // element by element straight into the stored blocks.
    const double g =
        inverseLength - lengthSquared * (inverseLength * inverseLength * inverseLength);
    Mat3* xBlocks[4];
    Mat3* vBlocks[4];
    springBlocks(dFdx, dFdv, a, b, xBlocks, vBlocks);
    const Vek3 direction[2] = {towardA, towardB};
    for (int block = 0; block < 4; ++block) {
        const int rowEnd = block / 2;
        const int colEnd = block % 2;
        const double sigma = rowEnd == colEnd ? 1.0 : -1.0;
        const Mat3 nnT = outer(direction[rowEnd], direction[colEnd]);
        const double sigmaG = static_cast<float>(sigma * g);
        Mat3& Kx = *xBlocks[block];
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                Kx(row, col) +=
                    row == col ? -ks * (sigmaG * extension + nnT(row, col)) - sigmaG * rate * kd
                               : -ks * nnT(row, col);
            }
        }
        Mat3& Kv = *vBlocks[block];
        for (int e = 0; e < 9; ++e) {
            Kv.m[e] += -kd * nnT.m[e];
        }
    }
}
