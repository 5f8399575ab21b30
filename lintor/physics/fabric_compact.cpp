// The step on the compact layout (compact_layout.h). The stages are the
// literal step's, each element formed with the same operations in the same
// order from the same operands, so every value is its bits:
//
//     gather        F, and the blocks of dF/dx and dF/dv, each particle's
//                   from its springs in the edge list's order, each pair's
//                   by the row of its lower particle;
//     form          A = M - (h dF/dv + h^2 dF/dx) block by block, A's
//                   diagonal inverses, and the solve's start (the force,
//                   zero for fixed particles);
//     first sweep   rhs = F + dF/dx (h v) and its filter formed in the walk
//                   of the row that the sweep makes anyway;
//     last sweep    the integration of each particle once its solution is
//                   known (the first sweep reads v, so not when it is also
//                   the last).
//
// The iterate and the new one swap between acc and the solver's work array,
// so no sweep copies a vector; the solution ends in acc.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "lintor/physics/fabric.h"
#include "lintor/physics/kind_constants.h"
#include "lintor/sparse/parallel.h"

namespace {

constexpr int kStored = CompactLayout::kStored;

// Element (r, c) of a stored symmetric block.
[[gnu::always_inline]] inline double at(const double* block, int r, int c) {
    return block[CompactLayout::kSymmetric[3 * r + c]];
}

// The stored elements' places in a full block, row by row.
constexpr int kFullIndex[kStored] = {0, 1, 2, 4, 5, 8};

Mat3 fullBlock(const double* block) {
    Mat3 full;
    for (int k = 0; k < 9; ++k) {
        full.m[k] = block[CompactLayout::kSymmetric[k]];
    }
    return full;
}

// y = S x for one particle, S its block of the filter (identity when free,
// zero when fixed), with the products and sums of the block product.
[[gnu::always_inline]] inline void filterParticle(bool isFree, const double in[3], double out[3]) {
    const double one = isFree ? 1.0 : 0.0;
    out[0] = ((one * in[0] + 0.0 * in[1]) + 0.0 * in[2]) + 0.0;
    out[1] = ((0.0 * in[0] + one * in[1]) + 0.0 * in[2]) + 0.0;
    out[2] = ((0.0 * in[0] + 0.0 * in[1]) + one * in[2]) + 0.0;
}

// r += A_j X_j for two neighbours in turn, A_j X_j of both formed side by
// side in the two lanes of SSE2 registers, each lane with the operations and
// order of one neighbour's (no fused multiply-add), then added to r one after
// the other, as neighbour by neighbour.
[[gnu::always_inline]] inline void addTwoProducts(const double* pairs,
                                                  const CompactLayout::Neighbour& first,
                                                  const CompactLayout::Neighbour& second,
                                                  const double* X, double r[3]) {
    const double* a = pairs + kStored * static_cast<size_t>(first.block);
    const double* b = pairs + kStored * static_cast<size_t>(second.block);
    const double* Xa = X + 3 * static_cast<size_t>(first.col);
    const double* Xb = X + 3 * static_cast<size_t>(second.col);
    const __m128d x0 = _mm_set_pd(Xb[0], Xa[0]);
    const __m128d x1 = _mm_set_pd(Xb[1], Xa[1]);
    const __m128d x2 = _mm_set_pd(Xb[2], Xa[2]);
    for (int k = 0; k < 3; ++k) {
        const __m128d c0 = _mm_set_pd(at(b, k, 0), at(a, k, 0));
        const __m128d c1 = _mm_set_pd(at(b, k, 1), at(a, k, 1));
        const __m128d c2 = _mm_set_pd(at(b, k, 2), at(a, k, 2));
        const __m128d t =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(c0, x0), _mm_mul_pd(c1, x1)), _mm_mul_pd(c2, x2));
        r[k] += _mm_cvtsd_f64(t);
        r[k] += _mm_cvtsd_f64(_mm_unpackhi_pd(t, t));
    }
}

bool sameBits(const Mat3& a, const Mat3& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// Whether the filter holds one block per particle, on its diagonal, each the
// identity or zero; free[p] says which.
bool readFilter(const SMatrise& filter, int n, std::vector<std::uint8_t>& free) {
    if (filter.nRows != n) {
        return false;
    }
    free.assign(n, 0);
    for (int p = 0; p < n; ++p) {
        const SNode* node = filter.rows[p];
        if (node == nullptr || node->next != nullptr || node->col != p) {
            return false;
        }
        if (sameBits(node->block, Mat3::identity())) {
            free[p] = 1;
        } else if (!sameBits(node->block, Mat3::zero())) {
            return false;
        }
    }
    return true;
}

// Row i of a matrix on the layout, built from its blocks in column order
// (ahead of what is there, which the caller has cleared).
template <typename BlockOf>
void buildRow(SMatrise& J, int i, const CompactLayout& c, bool withDiagonal, BlockOf pairBlock,
              const double* diagonal) {
    const CompactLayout::Neighbour* row = c.neighbours.data() + c.neighbourStart[i];
    const int count = c.neighbourStart[i + 1] - c.neighbourStart[i];
    const int lower = c.lowerCount[i];
    SNode* head = nullptr;
    for (int t = count - 1; t >= lower; --t) {
        const Mat3 b = fullBlock(pairBlock(row[t].block));
        head = newNode(i, row[t].col, &b, head);
    }
    if (withDiagonal) {
        const Mat3 b = fullBlock(diagonal);
        head = newNode(i, i, &b, head);
    }
    for (int t = lower - 1; t >= 0; --t) {
        const Mat3 b = fullBlock(pairBlock(row[t].block));
        head = newNode(i, row[t].col, &b, head);
    }
    J.rows[i] = head;
}

}  // namespace

// The layout of the pattern makeBlockPattern has just made.
void Fabric::layOutCompact() {
    CompactLayout& c = compact;
    const int n = mesh.vertexCount;
    c.n = n;
    c.holdsJacobians = false;
    c.holdsSystem = false;
    c.usable = springsInSheet && readFilter(filter, n, c.free);
    for (const Array* a : {&x, &v, &F, &acc, &rhs}) {
        c.usable = c.usable && a->size == 3 * n;
    }
    for (int e = 0; e < mesh.edgeCount && c.usable; ++e) {
        c.usable = mesh.edges[e]->a != mesh.edges[e]->b;
    }
    if (!c.usable) {
        c = CompactLayout();
        c.n = n;
        return;
    }

    // The pattern's rows hold each row's columns, sorted, its own among them
    // when a spring touches it.
    auto columnsOf = [&](int i) {
        const int* columns = patternCol.data();
        return std::make_pair(columns + patternStart[i], columns + patternStart[i + 1]);
    };
    c.upperStart.assign(n + 1, 0);
    for (int i = 0; i < n; ++i) {
        const auto [begin, end] = columnsOf(i);
        c.upperStart[i + 1] =
            c.upperStart[i] + static_cast<int>(end - std::upper_bound(begin, end, i));
    }
    auto pairOf = [&](int i, int j) {
        const int low = std::min(i, j);
        const int high = std::max(i, j);
        const auto [begin, end] = columnsOf(low);
        const int* upper = std::upper_bound(begin, end, low);
        return c.upperStart[low] + static_cast<int>(std::lower_bound(upper, end, high) - upper);
    };
    c.neighbourStart.assign(1, 0);
    c.lowerCount.assign(n, 0);
    c.neighbours.clear();
    c.hasSprings.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        const auto [begin, end] = columnsOf(i);
        for (const int* j = begin; j != end; ++j) {
            if (*j == i) {
                c.hasSprings[i] = 1;
                continue;
            }
            c.lowerCount[i] += *j < i ? 1 : 0;
            c.neighbours.push_back({static_cast<std::int32_t>(*j), pairOf(i, *j)});
        }
        c.neighbourStart.push_back(static_cast<int>(c.neighbours.size()));
    }
    const size_t pairs = static_cast<size_t>(c.upperStart[n]);
    c.onePerPair = pairs == static_cast<size_t>(mesh.edgeCount);
    for (std::vector<double>* pair : {&c.dFdxPair, &c.APair}) {
        pair->assign(kStored * pairs, 0.0);
    }
    for (std::vector<double>* diagonal : {&c.dFdxDiagonal, &c.dFdvDiagonal, &c.ADiagonal}) {
        diagonal->assign(kStored * static_cast<size_t>(n), 0.0);
    }
}

// Each row sums its springs' diagonal blocks and forces in the edge list's
// order, from zero and from the particle's weight; a pair's blocks are summed
// by the row of its lower particle, in the same order, which is the order in
// which the rows of both its ends meet the pair's springs. dF/dv's sum goes
// into A's place, which then takes A's pair block, with the dt of now.
void Fabric::gatherCompact() {
    CompactLayout& c = compact;
    c.holdsSystem = false;
    c.constants.emplace();
    const double h = dt;
    const double hSquared = h * h;
    c.pairH = h;
    const int n = c.n;
#pragma omp parallel for schedule(dynamic, kParallelChunk) if (stepsInParallel(n))
    for (int i = 0; i < n; ++i) {
        const size_t firstPair = kStored * static_cast<size_t>(c.upperStart[i]);
        const size_t lastPair = kStored * static_cast<size_t>(c.upperStart[i + 1]);
        if (!c.onePerPair) {
            std::fill(c.dFdxPair.data() + firstPair, c.dFdxPair.data() + lastPair, 0.0);
            std::fill(c.APair.data() + firstPair, c.APair.data() + lastPair, 0.0);
        }

        double f[3] = {0.0, 0.0, kGravity * w};
        double dx[kStored] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        double dv[kStored] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (int k = springEndStart[i]; k < springEndStart[i + 1]; ++k) {
            const SpringEnd& end = springEnds[k];
            const SpringState& s = springStates[end.spring];
            const SpringConstants kindConstants = (*c.constants)(s.kind);
            double ownX[kStored];
            double ownV[kStored];
            springDiagonalBlock(s, kindConstants, ownX, ownV);
            for (int e = 0; e < kStored; ++e) {
                dx[e] += ownX[e];
                dv[e] += ownV[e];
            }
            if (end.otherSlot > diagonalSlot[i]) {
                // The pair's block is the negated diagonal block.
                const size_t at = firstPair + kStored * (end.otherSlot - diagonalSlot[i] - 1);
                if (c.onePerPair) {
                    // The sum of one spring's block, from zero.
                    for (int e = 0; e < kStored; ++e) {
                        const double x = 0.0 + -ownX[e];
                        c.dFdxPair[at + e] = x;
                        c.APair[at + e] = -((0.0 + -ownV[e]) * h + x * hSquared);
                    }
                } else {
                    for (int e = 0; e < kStored; ++e) {
                        c.dFdxPair[at + e] += -ownX[e];
                        c.APair[at + e] += -ownV[e];
                    }
                }
            }
            addEndForce(f, s, end.atB);
        }
        for (size_t e = firstPair; e < lastPair && !c.onePerPair; ++e) {
            c.APair[e] = -(c.APair[e] * h + c.dFdxPair[e] * hSquared);
        }
        for (int e = 0; e < 3; ++e) {
            F.data[3 * i + e] = f[e];
        }
        for (int e = 0; e < kStored; ++e) {
            c.dFdxDiagonal[kStored * static_cast<size_t>(i) + e] = dx[e];
            c.dFdvDiagonal[kStored * static_cast<size_t>(i) + e] = dv[e];
        }
    }
}

// dF/dv's pair blocks of row i, summed as the force evaluation sums them,
// into pairs (the row's first pair at pairs[0]).
void Fabric::sumPairDFdv(int i, double* pairs) const {
    const CompactLayout& c = compact;
    std::fill(pairs, pairs + kStored * static_cast<size_t>(c.upperStart[i + 1] - c.upperStart[i]),
              0.0);
    for (int k = springEndStart[i]; k < springEndStart[i + 1]; ++k) {
        const SpringEnd& end = springEnds[k];
        if (end.otherSlot <= diagonalSlot[i]) {
            continue;
        }
        const SpringState& s = springStates[end.spring];
        const SpringBlock pair = springBlock(s, (*c.constants)(s.kind), end.atB ? 2 : 1);
        double* out = pairs + kStored * (end.otherSlot - diagonalSlot[i] - 1);
        for (int e = 0; e < kStored; ++e) {
            out[e] += pair.dFdv.m[kFullIndex[e]];
        }
    }
}

SolveReport Fabric::stepCompact(const SolveSettings& solve, double h) {
    const int n = compact.n;
    if (static_cast<int>(diagInverse.size()) != n || jacobiQ.size != 3 * n) {
        jacobiQ.resize(3 * n);
        jacobiBF.resize(3 * n);
        diagInverse.assign(n, Mat3());
    }
    if ((solve.tolerance > 0.0 || solve.measureResidual) && jacobiFilteredResidual.size != 3 * n) {
        jacobiFilteredResidual.resize(3 * n);
    }
    formCompactSystem(h);

    double* X = acc.data;
    double* next = jacobiQ.data;
    SolveReport report;
    if (solve.tolerance > 0.0) {
        for (int done = 0;; ++done) {
            if (done == 0) {
                sweepCompact<true, true, false>(X, next, h);
            } else {
                sweepCompact<false, true, false>(X, next, h);
            }
            const double residual = relativeOfFilteredResidual();
            // A NaN residual, from a sheet that has blown up, never passes.
            if (residual <= solve.tolerance || done == solve.maxSweeps) {
                report.sweeps = done;
                report.residual = residual;
                report.reachedTolerance = residual <= solve.tolerance;
                break;
            }
            std::swap(X, next);
        }
        integrateCompact(X, h);
    } else {
        const int sweeps = solve.sweeps;
        if (sweeps == 0) {
            // Only the right-hand side: the sweep's result is dropped.
            sweepCompact<true, false, false>(X, next, h);
        }
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            const bool last = sweep == sweeps - 1;
            if (sweep == 0) {
                sweepCompact<true, false, false>(X, next, h);
            } else if (last) {
                sweepCompact<false, false, true>(X, next, h);
            } else {
                sweepCompact<false, false, false>(X, next, h);
            }
            std::swap(X, next);
        }
        if (sweeps < 2) {
            integrateCompact(X, h);
        }
        report.sweeps = sweeps;
        if (solve.measureResidual) {
            sweepCompact<false, true, false>(X, next, h);
            report.residual = relativeOfFilteredResidual();
        }
    }
    if (X != acc.data) {
        std::swap(acc.data, jacobiQ.data);
    }
    compact.holdsSystem = true;
    compact.h = h;
    return report;
}

// A = M - (h dF/dv + h^2 dF/dx): A's diagonal block is M's minus the sum,
// or the sum negated before the mass matrix is built, or a copy of M's for a
// particle no spring touches; a pair's block is the sum negated. On a large
// sheet the threads invert the diagonal blocks that have no zero pivot; the
// rest are inverted on this thread in row order, so that their reports come
// as they do on one thread.
void Fabric::formCompactSystem(double h) {
    CompactLayout& c = compact;
    const int n = c.n;
    const double hSquared = h * h;
    const int fixed = fixedCount;
    // A's pair blocks are there unless dt changed since the force evaluation.
    const bool samePairH = std::memcmp(&h, &c.pairH, sizeof h) == 0;
    c.pairH = h;
    bool leftOver = false;
#pragma omp parallel for schedule(dynamic, kParallelChunk) \
    reduction(||                                           \
              : leftOver) if (stepsInParallel(n))
    for (int i = 0; i < n; ++i) {
        const size_t d = kStored * static_cast<size_t>(i);
        double* a = c.ADiagonal.data() + d;
        for (int e = 0; e < kStored; ++e) {
            const bool onDiagonal = e == 0 || e == 3 || e == 5;
            const double mass = onDiagonal ? massOnDiagonal : 0.0;
            if (!c.hasSprings[i]) {
                a[e] = massBuilt ? mass : 0.0;
                continue;
            }
            const double sum = c.dFdvDiagonal[d + e] * h + c.dFdxDiagonal[d + e] * hSquared;
            a[e] = massBuilt ? mass - sum : -sum;
        }
        if (!samePairH) {
            const size_t first = kStored * static_cast<size_t>(c.upperStart[i]);
            const size_t last = kStored * static_cast<size_t>(c.upperStart[i + 1]);
            sumPairDFdv(i, c.APair.data() + first);
            for (size_t e = first; e < last; ++e) {
                c.APair[e] = -(c.APair[e] * h + c.dFdxPair[e] * hSquared);
            }
        }
        const Mat3 diagonal = fullBlock(a);
        if (!hasZeroPivot(diagonal)) {
            diagInverse[i] = invertMat3(diagonal);
        } else {
            leftOver = true;
        }
        for (int e = 0; e < 3; ++e) {
            acc.data[3 * i + e] = i < fixed ? 0.0 : F.data[3 * i + e];
        }
    }
    if (!leftOver) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Mat3 diagonal = fullBlock(c.ADiagonal.data() + kStored * static_cast<size_t>(i));
        if (hasZeroPivot(diagonal)) {
            diagInverse[i] = invertMat3(diagonal);
        }
    }
}

// One sweep from X into next, next = S q with
//     q_s = (1 - omega) X_s + omega D_s (bF_s - sum_{j != s} A_sj X_j).
// kFirst: also rhs = F + dF/dx (h v) and bF = S rhs, in the same walk;
// kMeasure: also S (bF - A X), the filtered residual of X; kIntegrate: also
// each particle's integration with its new solution.
template <bool kFirst, bool kMeasure, bool kIntegrate>
void Fabric::sweepCompact(const double* X, double* next, double h) {
    const CompactLayout& c = compact;
    const int n = c.n;
    const double* vs = v.data;
#pragma omp parallel for schedule(dynamic, kParallelChunk) if (stepsInParallel(n))
    for (int s = 0; s < n; ++s) {
        const CompactLayout::Neighbour* row = c.neighbours.data() + c.neighbourStart[s];
        const int count = c.neighbourStart[s + 1] - c.neighbourStart[s];
        const int lower = c.lowerCount[s];
        double r[3] = {0.0, 0.0, 0.0};
        double dFdxHv[3] = {0.0, 0.0, 0.0};
        auto addProduct = [&](const double* block, const double* hvj) {
            for (int k = 0; k < 3; ++k) {
                dFdxHv[k] = ((at(block, k, 0) * hvj[0] + at(block, k, 1) * hvj[1]) +
                             at(block, k, 2) * hvj[2]) +
                            dFdxHv[k];
            }
        };
        auto addNeighbour = [&](const CompactLayout::Neighbour& e) {
            const double* a = c.APair.data() + kStored * static_cast<size_t>(e.block);
            const double* Xj = X + 3 * static_cast<size_t>(e.col);
            for (int k = 0; k < 3; ++k) {
                r[k] += (at(a, k, 0) * Xj[0] + at(a, k, 1) * Xj[1]) + at(a, k, 2) * Xj[2];
            }
            if (kFirst) {
                const double* vj = vs + 3 * static_cast<size_t>(e.col);
                const double hvj[3] = {vj[0] * h, vj[1] * h, vj[2] * h};
                addProduct(c.dFdxPair.data() + kStored * static_cast<size_t>(e.block), hvj);
            }
        };
        if (kFirst) {
            for (int t = 0; t < lower; ++t) {
                addNeighbour(row[t]);
            }
            if (c.hasSprings[s]) {
                const double* vj = vs + 3 * static_cast<size_t>(s);
                const double hvj[3] = {vj[0] * h, vj[1] * h, vj[2] * h};
                addProduct(c.dFdxDiagonal.data() + kStored * static_cast<size_t>(s), hvj);
            }
            for (int t = lower; t < count; ++t) {
                addNeighbour(row[t]);
            }
        } else {
            int t = 0;
            for (; t + 1 < count; t += 2) {
                addTwoProducts(c.APair.data(), row[t], row[t + 1], X, r);
            }
            if (t < count) {
                addNeighbour(row[t]);
            }
        }
        const bool isFree = c.free[s] != 0;
        double* bF = jacobiBF.data + 3 * static_cast<size_t>(s);
        if (kFirst) {
            double* rhsS = rhs.data + 3 * static_cast<size_t>(s);
            for (int k = 0; k < 3; ++k) {
                rhsS[k] = (F.data[3 * s + k] + dFdxHv[k]) * 1.0;
            }
            filterParticle(isFree, rhsS, bF);
        }
        for (int k = 0; k < 3; ++k) {
            r[k] = bF[k] - r[k];
        }
        const Mat3& D = diagInverse[s];
        const double* Xs = X + 3 * static_cast<size_t>(s);
        double q[3];
        for (int k = 0; k < 3; ++k) {
            const double y = (D(k, 0) * r[0] + D(k, 1) * r[1]) + D(k, 2) * r[2];
            q[k] = (1 - kOmega) * Xs[k] + kOmega * y;
        }
        if (kMeasure) {
            const double* Ass = c.ADiagonal.data() + kStored * static_cast<size_t>(s);
            double residual[3];
            for (int k = 0; k < 3; ++k) {
                residual[k] = r[k] - ((at(Ass, k, 0) * Xs[0] + at(Ass, k, 1) * Xs[1]) +
                                      at(Ass, k, 2) * Xs[2]);
            }
            filterParticle(isFree, residual,
                           jacobiFilteredResidual.data + 3 * static_cast<size_t>(s));
        }
        double* nextS = next + 3 * static_cast<size_t>(s);
        filterParticle(isFree, q, nextS);
        if (kIntegrate) {
            double* xs = x.data + 3 * static_cast<size_t>(s);
            double* vsS = v.data + 3 * static_cast<size_t>(s);
            for (int k = 0; k < 3; ++k) {
                const double damped = vsS[k] * kVelocityRetention;
                xs[k] += h * (h * nextS[k] + damped);
                vsS[k] = damped + h * nextS[k];
            }
        }
    }
}

// v' = 0.999 v + h acc, x' = x + h v', particle by particle.
void Fabric::integrateCompact(const double* solution, double h) {
    const int n = compact.n;
#pragma omp parallel for schedule(dynamic, kParallelChunk) if (stepsInParallel(n))
    for (int p = 0; p < n; ++p) {
        for (int k = 3 * p; k < 3 * p + 3; ++k) {
            const double damped = v.data[k] * kVelocityRetention;
            x.data[k] += h * (h * solution[k] + damped);
            v.data[k] = damped + h * solution[k];
        }
    }
}

void Fabric::writeMatrices() {
    const CompactLayout& c = compact;
    if (!c.holdsJacobians) {
        return;
    }
    for (SMatrise* m : {&dFdx, &dFdv, &M, &hdFdv, &h2dFdx, &dFsum, &A}) {
        if (m->nRows != c.n) {
            m->resize(c.n, c.n);
        }
    }
    std::vector<double> dFdvPairs(c.dFdxPair.size());
    for (int i = 0; i < c.n; ++i) {
        sumPairDFdv(i, dFdvPairs.data() + kStored * static_cast<size_t>(c.upperStart[i]));
    }
    dFdx.clear();
    dFdv.clear();
    for (int i = 0; i < c.n; ++i) {
        const size_t d = kStored * static_cast<size_t>(i);
        buildRow(
            dFdx, i, c, c.hasSprings[i] != 0,
            [&](int b) { return c.dFdxPair.data() + kStored * static_cast<size_t>(b); },
            c.dFdxDiagonal.data() + d);
        buildRow(
            dFdv, i, c, c.hasSprings[i] != 0,
            [&](int b) { return dFdvPairs.data() + kStored * static_cast<size_t>(b); },
            c.dFdvDiagonal.data() + d);
    }
    if (!c.holdsSystem) {
        return;
    }
    M.clear();
    if (massBuilt) {
        buildMassMatrix();
        massLaidOut = true;
    }
    hdFdv.clear();
    h2dFdx.clear();
    dFsum.clear();
    scaleSMat(hdFdv, dFdv, c.h);
    scaleSMat(h2dFdx, dFdx, c.h * c.h);
    addSMat(dFsum, hdFdv, h2dFdx);
    A.clear();
    for (int i = 0; i < c.n; ++i) {
        buildRow(
            A, i, c, true, [&](int b) { return c.APair.data() + kStored * static_cast<size_t>(b); },
            c.ADiagonal.data() + kStored * static_cast<size_t>(i));
    }
}
