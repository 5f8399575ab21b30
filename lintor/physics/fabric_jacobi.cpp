// Filtered block-Jacobi solver for the step's system A X = B over 3x3
// particle blocks. Each sweep computes, for every particle s from the
// previous iterate X,
//
//     y_s = D_s (bF_s - sum_{j != s} A_sj X_j),   D_s = inverse of A_ss,
//
// and the filter then zeroes the fixed particles. With a fixed count there
// is no convergence test, so the starting value in X shapes the result.
//
// The residual of X costs almost nothing inside a sweep: the sweep already
// forms bF_s - sum_{j != s} A_sj X_j, and the residual of particle s is that
// minus A_ss X_s. So the tolerance mode measures the iterate a sweep starts
// from, and keeps that iterate when it is good enough: its result is the
// iterate whose residual it reports, at the price of one sweep computed and
// discarded.
#include <cmath>

#include "lintor/physics/fabric.h"
#include "lintor/sparse/parallel.h"

namespace {

// r = bF_s - sum_{j != s} A_sj X_j over block row s; returns A_ss, which the
// diagonal inversion before the sweeps has put into every row.
const Mat3* offDiagonalRemainder(const SMatrise& A, int s, const Array& X, const Array& bF,
                                 double r[3]) {
    const Mat3* diagonal = nullptr;
    r[0] = r[1] = r[2] = 0.0;
    for (const SNode* node = A.rows[s]; node != nullptr; node = node->next) {
        const int j = node->col;
        if (j == s) {
            diagonal = &node->block;
            continue;
        }
        const Mat3& Asj = node->block;
        const double* Xj = X.particle(j);
        for (int k = 0; k < 3; ++k) {
            r[k] += (Asj(k, 0) * Xj[0] + Asj(k, 1) * Xj[1]) + Asj(k, 2) * Xj[2];
        }
    }
    for (int k = 0; k < 3; ++k) {
        r[k] = bF(3 * s + k) - r[k];
    }
    return diagonal;
}

// One sweep from X into q, unfiltered:
//     q_s = (1 - omega) X_s + omega D_s (bF_s - sum_{j != s} A_sj X_j).
// Given a residual array, it also receives bF - A X, the unfiltered residual
// of X.
void jacobiSweep(const SMatrise& A, const std::vector<Mat3>& D, const Array& bF, const Array& X,
                 Array& q, Array* residual) {
    const int n = A.nRows;
#pragma omp parallel for schedule(dynamic, kParallelChunk) if (stepsInParallel(n))
    for (int s = 0; s < n; ++s) {
        double r[3];
        const Mat3* Ass = offDiagonalRemainder(A, s, X, bF, r);
        const Mat3& Ds = D[s];
        for (int k = 0; k < 3; ++k) {
            const double y = (Ds(k, 0) * r[0] + Ds(k, 1) * r[1]) + Ds(k, 2) * r[2];
            q(3 * s + k) = (1 - Fabric::kOmega) * X(3 * s + k) + Fabric::kOmega * y;
        }
        if (residual != nullptr) {
            const double Xs[3] = {X(3 * s), X(3 * s + 1), X(3 * s + 2)};
            for (int k = 0; k < 3; ++k) {
                (*residual)(3 * s + k) =
                    r[k] - ((*Ass)(k, 0) * Xs[0] + (*Ass)(k, 1) * Xs[1] + (*Ass)(k, 2) * Xs[2]);
            }
        }
    }
}

// Block (i, j) when A stores it; null otherwise.
const Mat3* storedBlock(const SMatrise& A, int i, int j) {
    if (i < 0 || i >= A.nRows) {
        return nullptr;
    }
    for (const SNode* node = A.rows[i]; node != nullptr; node = node->next) {
        if (node->col == j) {
            return &node->block;
        }
    }
    return nullptr;
}

double squaredNorm(const Array& a) {
    double sum = 0.0;
    for (int k = 0; k < a.size; ++k) {
        sum += a(k) * a(k);
    }
    return sum;
}

}  // namespace

void Fabric::applyFilter(Array& y, const Array& x) {
    mulSMatVek(y, filter, x);
}

SolveReport Fabric::solveJacobi(Array& X, SMatrise& A, const Array& B, int n,
                                const SolveSettings& settings) {
    // Sized by the first call; n stays the same from then on (the compact
    // step sizes all but the residual).
    if (static_cast<int>(diagInverse.size()) != n || jacobiResidual.size != 3 * n) {
        jacobiQ.resize(3 * n);
        jacobiBF.resize(3 * n);
        jacobiResidual.resize(3 * n);
        jacobiFilteredResidual.resize(3 * n);
        diagInverse.assign(n, Mat3());
    }

    applyFilter(jacobiBF, B);
    invertDiagonal(A, n);

    if (settings.tolerance > 0.0) {
        return sweepToTolerance(X, A, settings);
    }
    for (int sweep = 0; sweep < settings.sweeps; ++sweep) {
        jacobiSweep(A, diagInverse, jacobiBF, X, jacobiQ, nullptr);
        applyFilter(X, jacobiQ);
    }
    SolveReport report;
    report.sweeps = settings.sweeps;
    if (settings.measureResidual) {
        // A sweep whose iterate is dropped: only the residual of X is kept.
        jacobiSweep(A, diagInverse, jacobiBF, X, jacobiQ, &jacobiResidual);
        report.residual = filteredRelativeResidual();
    }
    return report;
}

// On a large sheet the threads invert the blocks that A stores and that have
// no zero pivot. The rest go to a second pass on this thread, in row order:
// a missing block, which A(i, i) inserts from the one node pool, and a block
// whose inversion stops to report a zero pivot and wait for the user, so the
// reports come as they do on one thread.
void Fabric::invertDiagonal(SMatrise& A, int n) {
    bool leftOver = false;
#pragma omp parallel for schedule(dynamic, kParallelChunk) \
    reduction(||                                           \
              : leftOver) if (stepsInParallel(n))
    for (int i = 0; i < n; ++i) {
        const Mat3* diagonal = storedBlock(A, i, i);
        if (diagonal != nullptr && !hasZeroPivot(*diagonal)) {
            diagInverse[i] = invertMat3(*diagonal);
        } else {
            leftOver = true;
        }
    }
    if (!leftOver) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Mat3* diagonal = storedBlock(A, i, i);
        if (diagonal == nullptr || hasZeroPivot(*diagonal)) {
            diagInverse[i] = invertMat3(A(i, i));
        }
    }
}

SolveReport Fabric::sweepToTolerance(Array& X, const SMatrise& A, const SolveSettings& settings) {
    SolveReport report;
    for (int done = 0;; ++done) {
        jacobiSweep(A, diagInverse, jacobiBF, X, jacobiQ, &jacobiResidual);
        const double residual = filteredRelativeResidual();
        // A NaN residual, from a sheet that has blown up, never passes.
        if (residual <= settings.tolerance || done == settings.maxSweeps) {
            report.sweeps = done;
            report.residual = residual;
            report.reachedTolerance = residual <= settings.tolerance;
            return report;
        }
        applyFilter(X, jacobiQ);
    }
}

// ||S r|| / ||S B|| from the residual the last sweep left. A zero right-hand
// side is solved by X = 0 alone: its relative residual is 0 for that X and
// infinite for any other.
double Fabric::filteredRelativeResidual() {
    applyFilter(jacobiFilteredResidual, jacobiResidual);
    return relativeOfFilteredResidual();
}

double Fabric::relativeOfFilteredResidual() const {
    const double r = std::sqrt(squaredNorm(jacobiFilteredResidual));
    const double b = std::sqrt(squaredNorm(jacobiBF));
    if (b == 0.0) {
        return r == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return r / b;
}
