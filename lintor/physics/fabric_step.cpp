// The implicit step. With h = dt it assembles
//
//     A   = M - (h dF/dv + h^2 dF/dx)
//     rhs = F + dF/dx (h v)
//
// solves A acc = rhs for the free particles and integrates. The mass matrix
// is built once, from the mass at the first step.
#include "lintor/physics/fabric.h"

namespace {

// Velocity kept per step by the integration's damping.
constexpr double kVelocityRetention = 0.999;

}  // namespace

void Fabric::step() {
    const double h = dt;
    const int n = mesh.vertexCount;

    // 1. - 2.
    stepCount += 1;
    A.clear();

    // 3. Mass matrix.
    if (massDirty) {
        Mat3 B;
        B(0, 0) = B(1, 1) = B(2, 2) = w;
        M.clear();
        for (int j = 0; j < n; ++j) {
            M(j, j) = B;
        }
        massDirty = false;
    }

    // 4. - 8. System matrix.
    hdFdv.clear();
    h2dFdx.clear();
    dFsum.clear();
    scaleSMat(hdFdv, dFdv, h);
    scaleSMat(h2dFdx, dFdx, h * h);
    addSMat(dFsum, hdFdv, h2dFdx);
    subSMat(A, M, dFsum);

    // 9. Starting value: the force, zero for fixed particles.
    for (int k = 0; k < 3 * n; ++k) {
        acc(k) = k < 3 * fixedCount ? 0.0 : F(k);
    }

    // 10. - 14. Right-hand side.
    hv.zero();
    rhs.zero();
    fSum.zero();
    dFdxHv.zero();
    scaleVek(hv, v, h);
    mulSMatVek(dFdxHv, dFdx, hv);
    addVek(fSum, F, dFdxHv);
    scaleVek(rhs, fSum, 1.0);

    // 15. - 17.
    solveJacobi(acc, A, rhs, n);
    integrate(x, v, acc, h, n);
    time += h;
}

void integrate(Array& x, Array& v, const Array& acc, double h, int n) {
    // 1. Damping.
    for (int k = 0; k < 3 * n; ++k) {
        v(k) *= kVelocityRetention;
    }
    // 2. Position from the new velocity, then the velocity itself.
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < 3; ++c) {
            x(3 * p + c) += h * (h * acc(3 * p + c) + v(3 * p + c));
        }
        for (int c = 0; c < 3; ++c) {
            v(3 * p + c) += h * acc(3 * p + c);
        }
    }
}
