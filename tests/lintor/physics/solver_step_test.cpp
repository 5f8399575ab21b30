// The filtered block-Jacobi solver and the implicit step around it.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet.h"

namespace {

// Solves small hand-built systems with solveJacobi, then runs the whole implicit step on a
// 400-particle sheet and inspects the matrices and state it leaves behind. The solver tests fill
// the diagonal and coupling blocks of A themselves, while the step tests call beregnF before each
// step, because the step takes its forces from F. Most comparisons are exact, so the expected
// values repeat the order of operations being tested as well as the formula.
Mat3 block(std::initializer_list<double> values) {
    Mat3 b;
    int k = 0;
    for (double v : values) {
        // The values go in row by row with no check on k, so a list may hold at most nine.
        b.m[k++] = v;
    }
    return b;
}

void setAll(Array& a, double start, double step) {
    for (int k = 0; k < a.size; ++k) {
        a(k) = start + step * k;
    }
}

TEST(JacobiTest, ABlockDiagonalSystemIsSolvedByItsInverseBlocksAndFiltered) {
    GlobalsGuard guard;
    // A pure multiple of the identity, then a full block that couples the three coordinates of one
    // particle, so its inverse has off-diagonal elements too.
    const Mat3 diagonalBlocks[] = {Mat3::identity().scaled(4.0),
                                   block({4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 2})};
    for (const Mat3& d : diagonalBlocks) {
        auto f = bareFabric(3, 1);
        Array X, B;
        X.init(9);
        B.init(9);
        // With no blocks off the diagonal the start has no influence on the free particles, and
        // the fixed particle's 99, 100, 101 must end as exact zeros.
        setAll(X, 99.0, 1.0);  // garbage start, fixed particle included
        setAll(B, 1.0, 0.5);
        for (int p = 0; p < 3; ++p) {
            f->A(p, p) = d;
        }
        f->solveJacobi(X, f->A, B, 3);
        const Mat3 D = invertMat3(d);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(X(k), 0.0);
        }
        for (int p = 1; p < 3; ++p) {
            for (int k = 0; k < 3; ++k) {
                // The grouping matters: the comparison is exact, and another order of the two
                // additions may round differently.
                const double y =
                    (D(k, 0) * B(3 * p) + D(k, 1) * B(3 * p + 1)) + D(k, 2) * B(3 * p + 2);
                EXPECT_EQ(X(3 * p + k), y) << p << "," << k;
            }
        }
        // Picks out the 4I block, whose answer needs no invertMat3: B(3) is 1 + 0.5 * 3 = 2.5, so
        // X(3) is 0.625.
        if (d.m[1] == 0.0) {
            EXPECT_EQ(X(3), B(3) / 4.0);
        }
    }
}

// Three free particles in a chain, diagonally dominant.
std::unique_ptr<Fabric> chain() {
    auto f = bareFabric(3);
    const Mat3 diagonal = block({6, 1, 0, 1, 5, 1, 0, 1, 7});
    const Mat3 coupling = Mat3::identity().scaled(-1.0);
    for (int p = 0; p < 3; ++p) {
        f->A(p, p) = diagonal;
    }
    // The ends are not linked to each other. The tightest row is the middle particle's second: 5
    // on the diagonal against 1 + 1 inside the block and 1 + 0.5 from the neighbours.
    f->A(0, 1) = coupling;
    f->A(1, 0) = coupling;
    f->A(1, 2) = coupling.scaled(0.5);
    f->A(2, 1) = coupling.scaled(0.5);
    return f;
}

// One sweep over three particles in a chain, A = [4I -I 0; -I 4I -I; 0 -I 4I],
// from the start X = ((1, 2, 3), (4, 5, 6), (7, 8, 9)): every particle is
// solved from its neighbours' previous values, q_s = (B_s + sum X_j) / 4, all
// exact in binary. A sweep that read the values it has just written (Gauss-
// Seidel) would give the middle particle (B_1 + q_0 + X_2) / 4 instead.
TEST(JacobiTest, ASweepReadsOnlyThePreviousIterate) {
    GlobalsGuard guard;
    auto f = bareFabric(3);
    for (int p = 0; p < 3; ++p) {
        f->A(p, p) = Mat3::identity().scaled(4.0);
    }
    for (int p = 0; p < 2; ++p) {
        f->A(p, p + 1) = Mat3::identity().scaled(-1.0);
        f->A(p + 1, p) = Mat3::identity().scaled(-1.0);
    }
    Array X, B;
    X.init(9);
    B.init(9);
    setAll(X, 1.0, 1.0);
    setAll(B, 4.0, 4.0);
    SolveSettings oneSweep;
    // More sweeps would mix in values from later iterates and the table below would no longer
    // apply.
    oneSweep.sweeps = 1;
    f->solveJacobi(X, f->A, B, 3, oneSweep);
    const double expected[9] = {
        (4 + 4) / 4.0,      (8 + 5) / 4.0,      (12 + 6) / 4.0,      // B_0 + X_1
        (16 + 1 + 7) / 4.0, (20 + 2 + 8) / 4.0, (24 + 3 + 9) / 4.0,  // B_1 + X_0 + X_2
        (28 + 4) / 4.0,     (32 + 5) / 4.0,     (36 + 6) / 4.0,      // B_2 + X_1
    };
    // Element 3 tells the two schemes apart: the previous values give (16 + 1 + 7) / 4 = 6,
    // whereas using the new X(0) = 2 would give 6.25.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(X(k), expected[k]) << k;
    }
}

TEST(JacobiTest, NineSweepsReduceTheResidualOfACoupledSystem) {
    GlobalsGuard guard;
    auto f = chain();
    Array X, B, AX;
    X.init(9);
    B.init(9);
    AX.init(9);
    setAll(B, 1.0, -0.25);
    // The last argument counts particles, three elements each; it is not the number of sweeps. X
    // is still zero from init.
    f->solveJacobi(X, f->A, B, 9 / 3);
    // Multiplying back checks the solution without needing to know it in advance.
    mulSMatVek(AX, f->A, X);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(AX(k), B(k), 1e-6) << k;
    }
}

TEST(JacobiTest, TheResultDependsOnTheStartAndOnTheCurrentMatrixOnly) {
    GlobalsGuard guard;
    auto f = chain();
    Array fromZero, fromB, again, B;
    for (Array* a : {&fromZero, &fromB, &again, &B}) {
        a->init(9);
    }
    setAll(B, 1.0, -0.25);
    // This vector starts from the right-hand side, the other two from the zeros init leaves.
    setAll(fromB, 1.0, -0.25);
    f->solveJacobi(fromZero, f->A, B, 3);
    f->solveJacobi(again, f->A, B, 3);
    f->solveJacobi(fromB, f->A, B, 3);
    bool differs = false;
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(again(k), fromZero(k));
        // Both starts approach the same solution, so after a limited number of sweeps only small
        // differences remain. One differing element is enough.
        differs = differs || fromB(k) != fromZero(k);
    }
    EXPECT_TRUE(differs);

    // The inverse diagonal blocks are taken from the matrix of each call.
    f->A(2, 2) = Mat3::identity().scaled(70.0);
    // X is also the start, so it must be zero again for the matrix to be the only thing that
    // differs from the first solve.
    again.zero();
    f->solveJacobi(again, f->A, B, 3);
    // Element 8 belongs to particle 2, whose diagonal block was replaced. An inverse kept from the
    // earlier calls would repeat the old value, as the coupling blocks are unchanged.
    EXPECT_NE(again(8), fromZero(8));
}

TEST(StepTest, TheFirstStepBuildsTheMassMatrixAndUsesTheForceAsRightHandSide) {
    const auto sheet = freshSheet();
    Fabric& f = *sheet;
    f.beregnF();
    f.step();
    f.writeMatrices();
    EXPECT_FALSE(massDirty);
    for (int p = 0; p < 400; ++p) {
        const SNode* node = f.M.rows[p];
        ASSERT_NE(node, nullptr);
        // One node per row means M holds nothing off its diagonal.
        EXPECT_EQ(node->next, nullptr);
        for (int k = 0; k < 9; ++k) {
            // Indices 0, 4 and 8 are the diagonal of a 3 x 3 block, so each block is the identity.
            EXPECT_EQ(node->block.m[k], k % 4 == 0 ? 1.0 : 0.0);
        }
    }
    for (int k = 0; k < f.rhs.size; ++k) {
        EXPECT_EQ(f.rhs(k), f.F(k));
    }
    // A = M - (h dFdv + h^2 dFdx), block by block.
    const double h = dt;
    const Mat3 dv = f.dFdv(41, 41);
    const Mat3 dx = f.dFdx(41, 41);
    const Mat3 a = f.A(41, 41);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(a.m[k], (k % 4 == 0 ? 1.0 : 0.0) - (dv.m[k] * h + dx.m[k] * (h * h)));
    }
    // M has no block between two different particles, so only the force derivatives are left here.
    EXPECT_EQ(f.A(41, 42).m[0], -(f.dFdv(41, 42).m[0] * h + f.dFdx(41, 42).m[0] * (h * h)));
}

TEST(StepTest, FixedParticlesStayPutWhileTheSheetFallsAndTimeAdvances) {
    const auto sheet = freshSheet();
    Fabric& f = *sheet;
    Array start;
    start.init(f.x.size);
    // Scaling by 1.0 copies the positions into storage of their own, since each step changes f.x.
    scaleVek(start, f.x, 1.0);
    double time = 0.0;
    constexpr int kSteps = 60;
    for (int k = 0; k < kSteps; ++k) {
        f.beregnF();
        f.step();
        // Added up step by step, because 60 * dt could round differently from the sum and the
        // comparison is exact.
        time += dt;
    }
    EXPECT_EQ(f.stepCount, kSteps);
    EXPECT_EQ(f.time, time);
    // The fixed particles come first, so they fill the first 3 * fixedCount elements.
    for (int k = 0; k < 3 * fixedCount; ++k) {
        ASSERT_EQ(f.x(k), start(k)) << k;
        ASSERT_EQ(f.v(k), 0.0) << k;
        ASSERT_EQ(f.acc(k), 0.0) << k;
    }
    for (int p = fixedCount; p < 400; ++p) {
        // Gravity acts along the positive third axis, so falling makes this coordinate grow.
        EXPECT_GT(f.x(3 * p + 2), start(3 * p + 2)) << p;
        EXPECT_GT(f.v(3 * p + 2), 0.0) << p;
    }
}

TEST(StepTest, ALaterMassChangesGravityButNotTheMassMatrix) {
    const auto sheet = freshSheet();
    Fabric& f = *sheet;
    f.beregnF();
    f.step();
    // The first step has already built the mass matrix, so this reaches the forces of the next
    // beregnF but not M.
    f.w *= 1.1;
    f.beregnF();
    f.step();
    f.writeMatrices();
    // Spring forces cancel in the sum over all particles, gravity adds up.
    double weight = 0.0;
    for (int p = 0; p < 400; ++p) {
        weight += f.F(3 * p + 2);
    }
    // The mean vertical force per particle, 1.1 * 9.81 = 10.791. The tolerance covers the rounding
    // of a 400-term sum.
    EXPECT_NEAR(weight / 400, 10.791, 1e-9);
    EXPECT_EQ(f.M(10, 10).m[0], 1.0);
    EXPECT_EQ(f.M(399, 399).m[8], 1.0);
}

TEST(StepTest, IntegrationDampsTheVelocityAndMovesByTheNewVelocity) {
    Array x, v, acc;
    x.init(6);
    v.init(6);
    acc.init(6);
    setAll(x, 1.0, 1.0);
    setAll(v, -2.0, 0.75);
    // A single nonzero acceleration shows whether each element uses its own.
    acc(3) = 5.0;
    const double h = 0.01;
    integrate(x, v, acc, h, 2);
    for (int k = 0; k < 6; ++k) {
        const double v0 = -2.0 + 0.75 * k;
        const double damped = v0 * 0.999;
        const double a = k == 3 ? 5.0 : 0.0;
        // Only the old velocity is damped, not the newly added part. For k = 3: 0.25 * 0.999 +
        // 0.01 * 5 = 0.29975, and x moves from 4 to 4.0029975.
        EXPECT_EQ(v(k), damped + h * a) << k;
        EXPECT_EQ(x(k), (1.0 + k) + h * (h * a + damped)) << k;
    }
}

}  // namespace
