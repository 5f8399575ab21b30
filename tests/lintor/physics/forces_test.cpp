// Forces and Jacobians: gravity, the damped spring, the blocks it touches.
#include <gtest/gtest.h>

#include "sheet.h"
#include "tests/support/death.h"

namespace {

int blockCount(const SMatrise& m) {
    int count = 0;
    for (int i = 0; i < m.nRows; ++i) {
        int lastCol = -1;
        for (const SNode* node = m.rows[i]; node != nullptr; node = node->next) {
            EXPECT_GT(node->col, lastCol);
            lastCol = node->col;
            ++count;
        }
    }
    return count;
}

const Mat3* findBlock(const SMatrise& m, int i, int j) {
    for (const SNode* node = m.rows[i]; node != nullptr; node = node->next) {
        if (node->col == j) {
            return &node->block;
        }
    }
    return nullptr;
}

// The force evaluation, with its blocks written out for the test to read.
void evaluate(Fabric& f) {
    f.beregnF();
    f.writeMatrices();
}

void place(Fabric& f, int p, double x, double y, double z) {
    f.x(3 * p) = x;
    f.x(3 * p + 1) = y;
    f.x(3 * p + 2) = z;
}

// Each spring kind reads its own two rows of the tunables and nothing else: every tunable is
// given a value of its own first, dt and the mass included, so a row read for the wrong kind
// or the wrong member shows.
TEST(ForcesTest, EachSpringKindReadsItsOwnConstants) {
    GlobalsGuard guard;
    for (size_t i = 0; i < kTunableCount; ++i) {
        *kTunables[i].value = 100.0 + double(i);
    }
    const struct {
        int kind;
        double ks;
        double kd;
    } cases[] = {
        {STRETCH, STRETCH_KS, STRETCH_KD},
        {BEND, BEND_KS, BEND_KD},
        {SHEAR, SHEAR_KS, SHEAR_KD},
        {kNoSpring, 0.0, 0.0},
        {3, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const SpringConstants constants = constantsFor(c.kind);
        EXPECT_EQ(constants.ks, c.ks) << "kind " << c.kind;
        EXPECT_EQ(constants.kd, c.kd) << "kind " << c.kind;
    }
}

TEST(ForcesTest, TheSheetAtRestFeelsOnlyGravityAndHasOneBlockPerPair) {
    const auto sheet = freshSheet();
    Fabric& f = *sheet;
    f.w = 2.0;
    evaluate(f);
    for (int p = 0; p < 400; ++p) {
        EXPECT_NEAR(f.F(3 * p), 0.0, 1e-3) << p;
        EXPECT_NEAR(f.F(3 * p + 1), 0.0, 1e-3) << p;
        EXPECT_NEAR(f.F(3 * p + 2), 9.81 * 2.0, 1e-3) << p;
    }
    EXPECT_EQ(blockCount(f.dFdx), 400 + 2 * 2850);
    EXPECT_EQ(blockCount(f.dFdv), 400 + 2 * 2850);

    // A second evaluation rebuilds rather than accumulates.
    const double before = findBlock(f.dFdx, 40, 40)->m[0];
    evaluate(f);
    EXPECT_EQ(findBlock(f.dFdx, 40, 40)->m[0], before);
    EXPECT_EQ(blockCount(f.dFdx), 6100);
}

// One spring from particle 0 to particle 1 without gravity.
struct SpringCase {
    const char* name;
    double ks, kd;
    double bx;         // b at (bx, 0, 0), a at the origin
    double vbx;        // b's velocity along x, a at rest
    double forceOnAx;  // expected force on a along x
    double dFdxAa;     // expected (a, a) block element (0, 0) of dF/dx
    double dFdvAa;     // expected (a, a) block element (0, 0) of dF/dv
};

TEST(ForcesTest, OneSpringPullsItsEndsTogetherAndDampsTheirRelativeSpeed) {
    GlobalsGuard guard;
    const SpringCase cases[] = {
        {"stretched by 1", 10, 0, 2, 0, 10, -10, 0},
        {"moving apart at 1", 0, 2, 1, 1, 2, 0, -2},
        {"compressed and closing", 10, 2, 0.5, -1, -5 - 2, -10, -2},
    };
    for (const SpringCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = bareFabric(2);
        f->w = 0.0;
        STRETCH_KS = c.ks;
        STRETCH_KD = c.kd;
        addSpring(*f, STRETCH, 0, 1, 1.0);
        place(*f, 1, c.bx, 0, 0);
        f->v(3) = c.vbx;
        evaluate(*f);

        EXPECT_NEAR(f->F(0), c.forceOnAx, 1e-6);
        EXPECT_NEAR(f->F(3), -c.forceOnAx, 1e-6);
        for (int k : {1, 2, 4, 5}) {
            EXPECT_EQ(f->F(k), 0.0) << k;
        }
        // -ks n n^T on the diagonal blocks, +ks n n^T off it (g ~ 0).
        const Mat3* aa = findBlock(f->dFdx, 0, 0);
        const Mat3* ab = findBlock(f->dFdx, 0, 1);
        const Mat3* va = findBlock(f->dFdv, 0, 0);
        const Mat3* vb = findBlock(f->dFdv, 1, 0);
        ASSERT_TRUE(aa && ab && va && vb);
        EXPECT_NEAR((*aa)(0, 0), c.dFdxAa, 1e-6);
        EXPECT_NEAR((*ab)(0, 0), -c.dFdxAa, 1e-6);
        EXPECT_NEAR((*aa)(1, 1), 0.0, 1e-6);
        EXPECT_EQ((*va)(0, 0), c.dFdvAa);
        EXPECT_EQ((*vb)(0, 0), -c.dFdvAa);
        EXPECT_EQ((*va)(1, 1), 0.0);
        EXPECT_EQ(blockCount(f->dFdx), 4);
    }
}

// An oblique spring from particle 1 at (1, 1, 0) to particle 0 at (2, 3, 2),
// numbered against the block order: d = (1, 2, 2), L = 3, n = (1, 2, 2) / 3,
// rest 2, so the extension is 1; particle 0 moves away along z at 3 m/s, so
// the rate is n . (0, 0, 3) = 2. With ks = 10 and kd = 1/2 the force on end a
// is n (10 * 1 + 1/2 * 2) = 11 n, and with n n^T = P / 9,
// P = [1 2 2; 2 4 4; 2 4 4], the blocks are (g vanishes, up to rounding)
//     dF/dx: -10/9 P on (a, a) and (b, b), +10/9 P on (a, b) and (b, a),
//     dF/dv: -1/18 P on (a, a) and (b, b), +1/18 P on (a, b) and (b, a).
// Every element is checked; the tolerance covers n rounded to float.
TEST(ForcesTest, AnObliqueSpringHasTheFullBlocksWorkedOutByHand) {
    GlobalsGuard guard;
    auto f = bareFabric(2);
    f->w = 0.0;
    SHEAR_KS = 10;
    SHEAR_KD = 0.5;
    const int a = 1;
    const int b = 0;
    addSpring(*f, SHEAR, a, b, 2.0);
    place(*f, a, 1, 1, 0);
    place(*f, b, 2, 3, 2);
    f->v(3 * b + 2) = 3.0;
    evaluate(*f);

    const double forceOnA[3] = {11.0 / 3, 22.0 / 3, 22.0 / 3};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(f->F(3 * a + k), forceOnA[k], 1e-6) << k;
        EXPECT_NEAR(f->F(3 * b + k), -forceOnA[k], 1e-6) << k;
    }
    const double P[9] = {1, 2, 2, 2, 4, 4, 2, 4, 4};
    const struct {
        int row, col;
        double dFdx, dFdv;  // factors of P
    } blocks[] = {
        {a, a, -10.0 / 9, -1.0 / 18},
        {a, b, 10.0 / 9, 1.0 / 18},
        {b, a, 10.0 / 9, 1.0 / 18},
        {b, b, -10.0 / 9, -1.0 / 18},
    };
    for (const auto& expected : blocks) {
        const Mat3* x = findBlock(f->dFdx, expected.row, expected.col);
        const Mat3* v = findBlock(f->dFdv, expected.row, expected.col);
        ASSERT_TRUE(x && v);
        for (int e = 0; e < 9; ++e) {
            EXPECT_NEAR(x->m[e], expected.dFdx * P[e], 1e-6)
                << "dF/dx (" << expected.row << ", " << expected.col << ") element " << e;
            EXPECT_NEAR(v->m[e], expected.dFdv * P[e], 1e-7)
                << "dF/dv (" << expected.row << ", " << expected.col << ") element " << e;
        }
    }
}

TEST(ForcesTest, CoincidentEndsGiveNoForceAndTheHugeDiagonalTerm) {
    GlobalsGuard guard;
    auto f = bareFabric(2);
    f->w = 0.0;
    STRETCH_KS = 10;
    STRETCH_KD = 3;
    addSpring(*f, STRETCH, 0, 1, 0.5);
    f->v(3) = 1.0;
    evaluate(*f);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(f->F(k), 0.0) << k;
    }
    // g = 1/L with L = 1e-22, rounded to float; ext = -r.
    const double G = static_cast<float>(1e22);
    const double term = -10 * (G * -0.5);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Mat3* x = findBlock(f->dFdx, i, j);
            const Mat3* v = findBlock(f->dFdv, i, j);
            ASSERT_TRUE(x && v);
            for (int k = 0; k < 9; ++k) {
                const bool diagonal = k % 4 == 0;
                const double expected = !diagonal ? 0.0 : i == j ? term : -term;
                EXPECT_EQ(x->m[k], expected) << i << j << k;
                EXPECT_EQ(v->m[k], 0.0);
            }
        }
    }
}

TEST(ForcesTest, ConstantsAreReadByKindAtEveryEvaluation) {
    GlobalsGuard guard;
    auto f = bareFabric(5);
    f->w = 0.0;
    STRETCH_KS = 1;
    BEND_KS = 2;
    SHEAR_KS = 4;
    STRETCH_KD = BEND_KD = SHEAR_KD = 0;
    // Particle p + 1 sits at (1, 0, 0) from particle 0; every spring is
    // stretched by 1 and the force on particle 0 sums their constants.
    for (int p = 1; p < 5; ++p) {
        place(*f, p, 2.0, 0.0, 0.0);
    }
    addSpring(*f, STRETCH, 0, 1, 1.0);
    addSpring(*f, BEND, 0, 2, 1.0);
    addSpring(*f, SHEAR, 0, 3, 1.0);
    addSpring(*f, 7, 0, 4, 1.0);  // no kind of ours: no force
    evaluate(*f);
    EXPECT_NEAR(f->F(0), 1 + 2 + 4, 1e-9);
    EXPECT_EQ(blockCount(f->dFdx), 5 + 2 * 4);

    SHEAR_KS = 40;
    evaluate(*f);
    EXPECT_NEAR(f->F(0), 1 + 2 + 40, 1e-9);
    EXPECT_NEAR(f->F(9), -40, 1e-9);

    // A spring added between evaluations brings its blocks with it.
    addSpring(*f, STRETCH, 1, 2, 1.0);
    evaluate(*f);
    EXPECT_EQ(blockCount(f->dFdx), 5 + 2 * 5);
    EXPECT_NE(findBlock(f->dFdx, 2, 1), nullptr);
}

TEST(ForcesTest, BlocksExistOnlyForSprungParticlesAndBadSpringsAreFatal) {
    GlobalsGuard guard;
    auto f = bareFabric(3);
    place(*f, 1, 1.0, 0.0, 0.0);
    addSpring(*f, STRETCH, 0, 1, 1.0);
    evaluate(*f);
    EXPECT_EQ(blockCount(f->dFdx), 4);
    EXPECT_EQ(f->dFdx.rows[2], nullptr);
    EXPECT_EQ(f->F(8), 9.81);

    addSpring(*f, BEND, 2, 3, 1.0);
    EXPECT_FATAL(f->beregnF(), "Feil i Array::operator\\(\\)\n");
}

}  // namespace
