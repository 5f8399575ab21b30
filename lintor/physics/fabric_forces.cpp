// Forces and their Jacobians: gravity plus one damped spring per entry of the
// mesh's edge list. Each spring's force and blocks come from springForce
// (spring_force.h, which states the formula) and are added into F and into
// the blocks (a, a), (a, b), (b, a), (b, b) of dF/dx and dF/dv, spring by
// spring in the edge list's order.
//
// Positions and velocities enter the kernel as single-precision vectors;
// every sum into F and the blocks is double.
#include <algorithm>

#include "lintor/physics/fabric.h"

namespace {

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
    const SpringForce k =
        springForce(particle(x, b) - particle(x, a), particle(v, b) - particle(v, a), spring.rest,
                    constantsFor(spring.kind));
    F(3 * a) += k.force.x;
    F(3 * a + 1) += k.force.y;
    F(3 * a + 2) += k.force.z;
    F(3 * b) -= k.force.x;
    F(3 * b + 1) -= k.force.y;
    F(3 * b + 2) -= k.force.z;

    Mat3* xBlocks[4];
    Mat3* vBlocks[4];
    springBlocks(dFdx, dFdv, a, b, xBlocks, vBlocks);
    for (int block = 0; block < 4; ++block) {
        *xBlocks[block] += k.dFdx[block];
        *vBlocks[block] += k.dFdv[block];
    }
}
