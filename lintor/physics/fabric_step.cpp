// The implicit step. With h = dt it assembles
//
//     A   = M - (h dF/dv + h^2 dF/dx)
//     rhs = F + dF/dx (h v)
//
// solves A acc = rhs for the free particles as the solve settings say, and
// integrates, then limits the strain when the settings ask for it. The mass
// matrix is built once, from the mass at the first step. The compact path
// (fabric_compact.cpp) runs the same stages on its own layout.
#include "lintor/physics/fabric.h"
#include "lintor/physics/strain_limit.h"

SolveReport Fabric::step(const SolveSettings& solve) {
    const double h = dt;
    const int n = mesh.vertexCount;
    stepCount += 1;
    // Kept: M holds the first step's w, so the Z/X keys change gravity only, as they always have.
    if (massDirty) {
        massOnDiagonal = w;
        massBuilt = true;
        massDirty = false;
        massLaidOut = false;
    }
    SolveReport report;
    if (compact.holdsJacobians) {
        report = stepCompact(solve, h);
    } else {
        if (massBuilt && !massLaidOut) {
            buildMassMatrix();
            massLaidOut = true;
        }
        assembleSystemMatrix(h);
        startFromForce();
        assembleRightHandSide(h);
        report = solveJacobi(acc, A, rhs, n, solve);
        integrate(x, v, acc, h, n);
    }
    if (solve.strainBand > 0.0) {
        limitStrain(mesh, fixedCount, solve.strainBand, h, x, v);
    }
    time += h;
    return report;
}

// M = w I, one diagonal block per particle, with the mass the first step took.
void Fabric::buildMassMatrix() {
    Mat3 B;
    B(0, 0) = B(1, 1) = B(2, 2) = massOnDiagonal;
    M.clear();
    for (int j = 0; j < mesh.vertexCount; ++j) {
        M(j, j) = B;
    }
}

// A = M - (h dF/dv + h^2 dF/dx), one matrix per operation, each cleared and
// rebuilt.
void Fabric::assembleSystemMatrix(double h) {
    A.clear();
    hdFdv.clear();
    h2dFdx.clear();
    dFsum.clear();
    scaleSMat(hdFdv, dFdv, h);
    scaleSMat(h2dFdx, dFdx, h * h);
    addSMat(dFsum, hdFdv, h2dFdx);
    subSMat(A, M, dFsum);
}

// The solve's starting value: the force, zero for fixed particles.
void Fabric::startFromForce() {
    for (int k = 0; k < 3 * mesh.vertexCount; ++k) {
        acc(k) = k < 3 * fixedCount ? 0.0 : F(k);
    }
}

// rhs = F + dF/dx (h v), one vector per operation.
void Fabric::assembleRightHandSide(double h) {
    for (Array* a : {&hv, &dFdxHv, &fSum}) {
        if (a->size != rhs.size) {
            a->resize(rhs.size);
        }
    }
    hv.zero();
    rhs.zero();
    fSum.zero();
    dFdxHv.zero();
    scaleVek(hv, v, h);
    mulSMatVek(dFdxHv, dFdx, hv);
    addVek(fSum, F, dFdxHv);
    scaleVek(rhs, fSum, 1.0);
}

void integrate(Array& x, Array& v, const Array& acc, double h, int n) {
    for (int k = 0; k < 3 * n; ++k) {
        v(k) *= Fabric::kVelocityRetention;
    }
    // The position moves by the new velocity, v + h acc, before v takes it.
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < 3; ++c) {
            x(3 * p + c) += h * (h * acc(3 * p + c) + v(3 * p + c));
        }
        for (int c = 0; c < 3; ++c) {
            v(3 * p + c) += h * acc(3 * p + c);
        }
    }
}
