// Filtered block-Jacobi solver for the step's system A X = B over 3x3
// particle blocks. Each sweep computes, for every particle s from the
// previous iterate X,
//
//     y_s = D_s (bF_s - sum_{j != s} A_sj X_j),   D_s = inverse of A_ss,
//
// and the filter then zeroes the fixed particles. Fabric::kSweeps sweeps
// are done, with no convergence test, so the starting value in X shapes the
// result.
#include "lintor/physics/fabric.h"

void Fabric::applyFilter(Array& y, const Array& x) {
    mulSMatVek(y, filter, x);
}

void Fabric::solveJacobi(Array& X, SMatrise& A, const Array& B, int n) {
    // Sized by the first call; n stays the same from then on.
    if (static_cast<int>(diagInverse.size()) != n) {
        jacobiQ.resize(3 * n);
        jacobiBF.resize(3 * n);
        diagInverse.assign(n, Mat3());
    }
    Array& q = jacobiQ;
    Array& bF = jacobiBF;

    applyFilter(bF, B);
    for (int i = 0; i < n; ++i) {
        diagInverse[i] = invertMat3(A(i, i));
    }

    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        for (int s = 0; s < n; ++s) {
            double r[3] = {0.0, 0.0, 0.0};
            for (const SNode* node = A.rows[s]; node != nullptr; node = node->next) {
                const int j = node->col;
                if (j == s) {
                    continue;
                }
                const Mat3& Asj = node->block;
                const double Xj[3] = {X(3 * j), X(3 * j + 1), X(3 * j + 2)};
                for (int k = 0; k < 3; ++k) {
                    r[k] += (Asj(k, 0) * Xj[0] + Asj(k, 1) * Xj[1]) + Asj(k, 2) * Xj[2];
                }
            }
            // r = bF_s - sum_{j != s} A_sj X_j, then y_s = D_s r.
            for (int k = 0; k < 3; ++k) {
                r[k] = bF(3 * s + k) - r[k];
            }
            const Mat3& D = diagInverse[s];
            for (int k = 0; k < 3; ++k) {
                const double y = (D(k, 0) * r[0] + D(k, 1) * r[1]) + D(k, 2) * r[2];
                q(3 * s + k) = (1 - kOmega) * X(3 * s + k) + kOmega * y;
            }
        }
        applyFilter(X, q);
    }
}
