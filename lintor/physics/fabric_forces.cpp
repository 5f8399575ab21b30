// Forces and their Jacobians: gravity plus one damped spring per entry of the
// mesh's edge list. Each spring's force and blocks come from springState and
// springBlock (spring_force.h, which states the formula).
//
// The evaluation runs in two passes. Every spring is evaluated once, in any
// order, into springStates. Then every block row gathers: it walks its
// springs in the edge list's order and adds each one's force into F and its
// two blocks in this row into dF/dx and dF/dv. Every sum thus has the terms
// it had when each spring added into all four of its blocks in turn, in the
// same order, so the results are the same bits. A row's blocks are found by
// one walk of the row, not one walk per spring and end, and the rows never
// write into one another, so both passes split across threads on a large
// sheet (lintor/sparse/parallel.h).
//
// Positions and velocities enter the kernel as single-precision vectors;
// every sum into F and the blocks is double.
#include <algorithm>

#include "lintor/physics/fabric.h"
#include "lintor/physics/kind_constants.h"
#include "lintor/sparse/parallel.h"

namespace {

// How many springs ahead the spring evaluation asks for a spring's record:
// with 8 the evaluation took a fifth longer at 160 x 160, and 64 gained
// nothing over 32.
constexpr int kSpringsAhead = 32;

[[gnu::always_inline]] inline Vek3 particle(const Array& a, int p) {
    const double* xyz = a.particle(p);
    return Vek3(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
}

}  // namespace

// Row p holds p itself (when p has a spring) and every particle joined to p.
// A spring naming a particle outside the sheet is left to the guarded
// accesses of the spring evaluation, which stop the program.
void Fabric::makeBlockPattern() {
    const int n = mesh.vertexCount;
    std::vector<std::vector<int>> columns(n);
    springsInSheet = true;
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const int a = mesh.edges[e]->a;
        const int b = mesh.edges[e]->b;
        if (a < 0 || a >= n || b < 0 || b >= n) {
            springsInSheet = false;
            continue;
        }
        columns[a].insert(columns[a].end(), {a, b});
        columns[b].insert(columns[b].end(), {b, a});
    }
    patternStart.assign(1, 0);
    patternCol.clear();
    longestPatternRow = 0;
    for (std::vector<int>& row : columns) {
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        patternCol.insert(patternCol.end(), row.begin(), row.end());
        patternStart.push_back(static_cast<int>(patternCol.size()));
        longestPatternRow = std::max(longestPatternRow, static_cast<int>(row.size()));
    }
    listSpringEnds();
    springStates.resize(mesh.edgeCount);
    patternEdgeCount = mesh.edgeCount;
    layOutCompact();
}

// Each spring inside the sheet appears in the rows of its two ends, in the
// edge list's order; a spring from a particle to itself appears twice in its
// row, end a first, as its four blocks came in that order.
void Fabric::listSpringEnds() {
    const int n = mesh.vertexCount;
    auto slotOf = [&](int i, int j) {
        const auto begin = patternCol.begin() + patternStart[i];
        const auto end = patternCol.begin() + patternStart[i + 1];
        return static_cast<int>(std::lower_bound(begin, end, j) - begin);
    };
    std::vector<int> count(n + 1, 0);
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const int a = mesh.edges[e]->a;
        const int b = mesh.edges[e]->b;
        if (a >= 0 && a < n && b >= 0 && b < n) {
            ++count[a + 1];
            ++count[b + 1];
        }
    }
    springEndStart.assign(n + 1, 0);
    for (int i = 0; i < n; ++i) {
        springEndStart[i + 1] = springEndStart[i] + count[i + 1];
    }
    springEnds.resize(springEndStart[n]);
    std::vector<int> filled(springEndStart.begin(), springEndStart.end() - 1);
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const int a = mesh.edges[e]->a;
        const int b = mesh.edges[e]->b;
        if (a >= 0 && a < n && b >= 0 && b < n) {
            springEnds[filled[a]++] = {e, slotOf(a, b), false};
            springEnds[filled[b]++] = {e, slotOf(b, a), true};
        }
    }
    diagonalSlot.resize(n);
    for (int i = 0; i < n; ++i) {
        diagonalSlot[i] = slotOf(i, i);
    }
}

// Creates the zero blocks of the pattern in reverse, from the last row's last
// column to the first row's first, so that every block goes in at the head.
// The nodes then come off the pool one after another and the whole matrix,
// not only each row, lies in one run of memory in walking order (ascending or
// descending, as the pool hands them out): the gathers and every later pass
// over the matrix walk it as one stream. Built row by row forwards, each row
// ran the other way from the order of the rows, and a 40 x 40 step took a
// tenth longer.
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
    if (patternEdgeCount != mesh.edgeCount || compact.n != mesh.vertexCount) {
        makeBlockPattern();
    }
    compact.holdsJacobians = matrixBuild == MatrixBuild::Compact && compact.usable;
    if (compact.holdsJacobians) {
        evaluateSprings();
        gatherCompact();
        return;
    }
    layOutJacobians();
    evaluateSprings();
    gatherRows();
}

void Fabric::layOutJacobians() {
    dFdx.clear();
    dFdv.clear();
    layOutBlocks(dFdx);
    layOutBlocks(dFdv);
}

// A spring naming a particle outside the sheet stops the program at its
// guarded read, on this thread and in spring order, as every spring is
// evaluated on this thread when there is one.
void Fabric::evaluateSprings() {
    const bool parallel = springsInSheet && stepsInParallel(mesh.vertexCount);
    const KindConstants constants;
#pragma omp parallel for schedule(dynamic, kParallelChunk) if (parallel)
    for (int e = 0; e < mesh.edgeCount; ++e) {
        // The springs are records of their own on the heap: asked for ahead,
        // their cache misses overlap instead of stalling every spring.
        __builtin_prefetch(mesh.edges[std::min(e + kSpringsAhead, mesh.edgeCount - 1)]);
        const Spring& spring = *mesh.edges[e];
        const int a = spring.a;
        const int b = spring.b;
        springStates[e] =
            springState(particle(x, b) - particle(x, a), particle(v, b) - particle(v, a),
                        spring.rest, spring.kind, constants(spring.kind));
    }
}

// Blocks that are not the pattern's (a caller changed the matrices between
// the layout and the gathers) are laid out afresh, and every row gathers
// again.
void Fabric::gatherRows() {
    if (!gatherEveryRow()) {
        layOutJacobians();
        gatherEveryRow();
    }
}

// Each thread gathers into its own part of gatherBlocks.
bool Fabric::gatherEveryRow() {
    const int n = mesh.vertexCount;
    const bool parallel = stepsInParallel(n);
    const size_t perThread = 2 * static_cast<size_t>(longestPatternRow);
    const size_t needed = perThread * (parallel ? stepThreads() : 1);
    if (gatherBlocks.size() < needed) {
        gatherBlocks.resize(needed);
    }
    const KindConstants constants;
    bool gathered = true;
#pragma omp parallel if (parallel)
    {
        Mat3** blocks = gatherBlocks.data() + perThread * stepThread();
#pragma omp for schedule(dynamic, kParallelChunk) reduction(&& : gathered)
        for (int i = 0; i < n; ++i) {
            gathered = gatherRow(i, blocks, constants) && gathered;
        }
    }
    return gathered;
}

namespace {

bool holds(const SNode* node, int row, int col) {
    return node != nullptr && node->row == row && node->col == col;
}

}  // namespace

// F starts from the particle's weight; the blocks start at zero.
bool Fabric::gatherRow(int i, Mat3** blocks, const KindConstants& constants) {
    Mat3** xBlocks = blocks;
    Mat3** vBlocks = blocks + longestPatternRow;
    const int* columns = patternCol.data() + patternStart[i];
    const int count = patternStart[i + 1] - patternStart[i];
    int slot = 0;
    for (SNode *x = dFdx.rows[i], *v = dFdv.rows[i]; x != nullptr || v != nullptr;
         x = x->next, v = v->next) {
        if (slot == count || !holds(x, i, columns[slot]) || !holds(v, i, columns[slot])) {
            return false;
        }
        xBlocks[slot] = &x->block;
        vBlocks[slot] = &v->block;
        ++slot;
    }
    if (slot != count) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        *xBlocks[k] = Mat3::zero();
        *vBlocks[k] = Mat3::zero();
    }

    double f[3] = {0.0, 0.0, kGravity * w};
    for (int k = springEndStart[i]; k < springEndStart[i + 1]; ++k) {
        const SpringEnd& end = springEnds[k];
        const SpringState& s = springStates[end.spring];
        const SpringConstants kindConstants = constants(s.kind);
        // Blocks (a, a), (a, b) at end a, (b, a), (b, b) at end b.
        const int first = end.atB ? 2 : 0;
        const int slots[2] = {end.atB ? end.otherSlot : diagonalSlot[i],
                              end.atB ? diagonalSlot[i] : end.otherSlot};
        for (int c = 0; c < 2; ++c) {
            const SpringBlock block = springBlock(s, kindConstants, first + c);
            *xBlocks[slots[c]] += block.dFdx;
            *vBlocks[slots[c]] += block.dFdv;
        }
        addEndForce(f, s, end.atB);
    }
    for (int c = 0; c < 3; ++c) {
        F(3 * i + c) = f[c];
    }
    return true;
}
