// Every pass operation on small known inputs, against the same operation
// computed here on the CPU: the vector passes with and without scale factors
// (a zero denominator, and terms small enough to count as zero, included),
// the filtered block and diagonal products, the preconditioner, the scalar
// product by halving, and the diagonal blocks that sumRekke fills in from the
// rest of each row.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "simulator_fixture.h"
#include "vevra/gpu/draw.h"

namespace {

// Particle p sits at column p % W and row p / W, so its texel in an array read back from a
// sheet-sized target starts at float 4 * p. The expected values below all rely on this numbering.
constexpr int W = 10;
constexpr int H = 10;
constexpr int N = W * H;
// Block textures have three rows for each particle, one per component: component e of particle p
// is row 3 * p + e, and each row is 26 texels wide.
constexpr int kBlockHeight = 3 * N;

using Role = Simulator::Role;
using VarTexel = Simulator::VarTexel;

// Scalars placed in Var for the factor cases.
constexpr VarTexel kTwo = {0, 1};   // holds 2.5
constexpr VarTexel kFour = {0, 2};  // holds -4
constexpr VarTexel kZero = {0, 3};  // holds 0
// Without the zero rule, 2.5 / 1e-31 would be a factor of 2.5e31 and swamp the other operand, so a
// pass that tests only for exact zero fails visibly.
constexpr VarTexel kTiny = {0, 4};  // holds 1e-31, which the solve counts as zero

// The simulator is shared by all tests of the suite, while u, w and var are CPU copies that belong
// to one test. The expected results are computed from these copies, so they must match what SetUp
// uploaded to DV, C and Var.
class SimulatorPasses : public testing::Test {
  protected:
    static void SetUpTestSuite() { sim = makeSimulator(W, H); }

    // Tests overwrite Var and other targets of the shared simulator, so the inputs are uploaded
    // again before each one. The seeds are fixed, which gives every test the same u, w and var. A
    // target not listed here, such as A or P, holds whatever an earlier test left, so a test that
    // reads it must fill it first.
    void SetUp() override {
        preparePasses();
        glViewport(0, 0, W, H);
        u = randomValues(4 * N, -5.0f, 5.0f, 1);
        w = randomValues(4 * N, -5.0f, 5.0f, 2);
        var = randomValues(4 * N, -1.0f, 1.0f, 3);
        // These change only the CPU array, so they have to come before the upload of var below.
        setVar(kTwo, 2.5f);
        setVar(kFour, -4.0f);
        setVar(kZero, 0.0f);
        setVar(kTiny, 1e-31f);
        upload(sim->target(Simulator::kDV), u);
        upload(sim->target(Simulator::kC), w);
        upload(sim->target(Simulator::kVar), var);
    }

    // Writes the scalar to all four floats of the texel, the form in which the scalar product
    // stores its result too. For kFour, {0, 2}, the texel index is 2 * 10 + 0 = 20, which is
    // floats 80 to 83.
    void setVar(VarTexel i, float s) {
        for (int m = 0; m < 4; ++m) {
            var[4 * (i.y * W + i.x) + m] = s;
        }
    }

    // Row 0 of the sheet is fixed: the filter zeroes its particles.
    static bool isFree(int p) { return p >= W; }

    static DrawObject* t(Role r) { return sim->target(r); }

    // The tolerance is absolute near zero and relative for large values: with 1e-6 and an expected
    // 9 the margin is 1e-5. A tolerance of 0 demands equality. The assertions leave only this
    // function, so a caller carries on after a mismatch.
    static void expectNear(const std::vector<float>& gpu, const std::vector<float>& cpu,
                           double tolerance, const std::string& what) {
        ASSERT_EQ(gpu.size(), cpu.size());
        for (size_t i = 0; i < cpu.size(); ++i) {
            // The fourth float is not part of the vector and is not compared, so callers may leave
            // any value there in the expected array.
            if (i % 4 == 3) {
                continue;
            }
            ASSERT_NEAR(gpu[i], cpu[i], tolerance * (1.0 + std::abs(cpu[i])))
                << what << " texel " << i / 4 << " float " << i % 4;
        }
    }

    static Simulator* sim;
    std::vector<float> u;
    std::vector<float> w;
    std::vector<float> var;
};

Simulator* SimulatorPasses::sim = nullptr;

TEST_F(SimulatorPasses, VectorPassesComputeTheirFormula) {
    std::vector<float> diag = randomValues(4 * N, 0.5f, 2.0f, 4);
    // P serves as the diagonal matrix of the mulIMatVekFil case. No case writes to it, so one
    // upload before the loop is enough.
    upload(t(Simulator::kP), diag);

    // One pass to run and the formula for component e (0 to 2) of particle p that its output must
    // match.
    struct Case {
        std::string name;
        std::function<void()> run;
        std::function<float(int p, int e)> expected;
    };
    const auto component = [](int p, int e, const std::vector<float>& a) { return a[4 * p + e]; };
    // Every case draws into DV1 and none reads it, so the cases do not depend on each other's
    // results or order.
    DrawObject* output = t(Simulator::kDV1);
    // The second operand is scaled by the scalar at indA over the scalar at indB, and kNoTexel
    // stands for 1. With kTwo and kFour the factor is 2.5 / -4 = -0.625, with kFour as indB alone
    // it is -0.25. A zero denominator makes the factor 0, which leaves the first operand
    // unchanged.
    const Case cases[] = {
        {"sumVekVek without factor",
         [&] {
             sim->sumVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, Simulator::kNoTexel,
                            Simulator::kNoTexel);
         },
         [&](int p, int e) { return component(p, e, u) + component(p, e, w); }},
        {"sumVekVek with indA / indB",
         [&] { sim->sumVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, kTwo, kFour); },
         [&](int p, int e) { return component(p, e, u) + (2.5f / -4.0f) * component(p, e, w); }},
        {"sumVekVek with indB alone",
         [&] {
             sim->sumVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, Simulator::kNoTexel,
                            kFour);
         },
         [&](int p, int e) { return component(p, e, u) + (1.0f / -4.0f) * component(p, e, w); }},
        {"sumVekVek with a zero denominator",
         [&] { sim->sumVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, kTwo, kZero); },
         [&](int p, int e) { return component(p, e, u); }},
        {"sumVekVek with a denominator that counts as zero",
         [&] { sim->sumVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, kTwo, kTiny); },
         [&](int p, int e) { return component(p, e, u); }},
        {"minusVekVek with a numerator that counts as zero",
         [&] { sim->minusVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, kTiny, kFour); },
         [&](int p, int e) { return component(p, e, u); }},
        {"minusVekVek with indA alone",
         [&] {
             // Subtracting with the factor -4 adds 4 times w, which is why the expected formula
             // has a plus sign.
             sim->minusVekVek(output, t(Simulator::kDV), t(Simulator::kC), W, H, kFour,
                              Simulator::kNoTexel);
         },
         [&](int p, int e) { return component(p, e, u) + 4.0f * component(p, e, w); }},
        {"sumVekVekA",
         [&] { sim->sumVekVekA(output, t(Simulator::kDV), t(Simulator::kC), W, H, 0.01f); },
         [&](int p, int e) { return 0.01f * component(p, e, u) + component(p, e, w); }},
        {"filtrer", [&] { sim->filtrer(output, t(Simulator::kDV), sim->S(), W, H); },
         [&](int p, int e) { return isFree(p) ? component(p, e, u) : 0.0f; }},
        {"mulIMatVekFil",
         [&] {
             sim->mulIMatVekFil(output, t(Simulator::kP), sim->S(), t(Simulator::kDV), W, H, 2.0f);
         },
         [&](int p, int e) {
             return isFree(p) ? 2.0f * component(p, e, diag) * component(p, e, u) : 0.0f;
         }},
    };
    for (const Case& testCase : cases) {
        testCase.run();
        std::vector<float> expected(4 * N, 0.0f);
        for (int p = 0; p < N; ++p) {
            for (int e = 0; e < 3; ++e) {
                expected[4 * p + e] = testCase.expected(p, e);
            }
        }
        expectNear(readBack(output, W, H), expected, 1e-6, testCase.name);
    }
}

// Random blocks in every column, also in slot 13 and in the slots whose
// partner lies outside the grid: those must not contribute.
TEST_F(SimulatorPasses, BlockProductSumsDiagonalAndPartnersThenFilters) {
    const std::vector<float> M = randomValues(4 * 26 * kBlockHeight, -1.0f, 1.0f, 5);
    upload(t(Simulator::kA), M);
    sim->mulSMatVekFil(t(Simulator::kQS), t(Simulator::kA), sim->S(), t(Simulator::kDV), W, H,
                       0.5f);

    std::vector<float> expected(4 * N, 0.0f);
    // Starting at W leaves the particles of the fixed row 0 at zero, which is what the filter must
    // make of them.
    for (int p = W; p < N; ++p) {
        const int c = p % W;
        const int r = p / W;
        for (int k = 0; k < 26; ++k) {
            // Slot 0 is the particle itself; slots 1 to 25 run through the 5 x 5 window around it,
            // row by row from the offset (-2, -2). Slot 14 gives 13 % 5 - 2 = 1 and 13 / 5 - 2 =
            // 0, the neighbour one column to the right. Slot 13 gives (0, 0), the particle again,
            // and is skipped because slot 0 already holds the diagonal block.
            const int qc = k == 0 ? c : c + (k - 1) % 5 - 2;
            const int qr = k == 0 ? r : r + (k - 1) / 5 - 2;
            if (k == 13 || qc < 0 || qc >= W || qr < 0 || qr >= H) {
                continue;
            }
            const int q = qr * W + qc;
            for (int e = 0; e < 3; ++e) {
                // The matrix row belongs to particle p, but the vector it multiplies is that of
                // the partner q. Mixing the two up would still give the right result for slot 0.
                const float* row = &M[4 * ((3 * p + e) * 26 + k)];
                for (int m = 0; m < 3; ++m) {
                    expected[4 * p + e] += 0.5f * row[m] * u[4 * q + m];
                }
            }
        }
    }
    expectNear(readBack(t(Simulator::kQS), W, H), expected, 1e-5, "mulSMatVekFil");
}

TEST_F(SimulatorPasses, PreconditionerIsTheDiagonalOfTheDiagonalBlocksAndItsReciprocal) {
    std::vector<float> A = randomValues(4 * 26 * kBlockHeight, 1.0f, 3.0f, 6);
    // A zero diagonal entry has the reciprocal 0.
    A[4 * ((3 * 17 + 1) * 26) + 1] = 0.0f;
    upload(t(Simulator::kA), A);
    sim->genererP(t(Simulator::kP), t(Simulator::kP1), t(Simulator::kA), W, H);

    std::vector<float> P(4 * N, 0.0f);
    std::vector<float> P1(4 * N, 0.0f);
    for (int p = 0; p < N; ++p) {
        for (int e = 0; e < 3; ++e) {
            // The diagonal block is in column 0, and float e of row 3 * p + e is its diagonal
            // entry. For the entry zeroed above, p = 17 and e = 1 give row 52 and float 4 * 52 *
            // 26 + 1 = 5409. Row 0 of the sheet is expected here as well, since no filter applies.
            P[4 * p + e] = A[4 * ((3 * p + e) * 26) + e];
            P1[4 * p + e] = P[4 * p + e] == 0.0f ? 0.0f : 1.0f / P[4 * p + e];
        }
    }
    // P is a plain copy of entries of A and must match exactly, whereas the reciprocal may differ
    // by rounding.
    expectNear(readBack(t(Simulator::kP), W, H), P, 0.0, "genP");
    expectNear(readBack(t(Simulator::kP1), W, H), P1, 1e-6, "genP1");
}

// Integer texel values make every partial sum exact, so a texel counted twice
// or missed shows; the factor divides by the scalar at indB.
TEST_F(SimulatorPasses, ScalarProductHalvesAnyAreaIntoOneTexelOfVar) {
    struct Case {
        int areaWidth;
        int areaHeight;
        VarTexel indB;
        float denominator;
    };
    // The areas include odd sides, which cannot be halved evenly, and a single texel, whose
    // product is already the sum. Areas smaller than the sheet also show whether texels outside
    // them are counted.
    const Case cases[] = {
        {10, 10, Simulator::kNoTexel, 1.0f},
        {5, 5, Simulator::kNoTexel, 1.0f},
        {7, 3, Simulator::kNoTexel, 1.0f},
        {1, 1, Simulator::kNoTexel, 1.0f},
        {10, 10, kFour, -4.0f},
        {10, 10, kZero, 0.0f},
    };
    std::vector<float> a(4 * N, 0.0f);
    std::vector<float> ones(4 * N, 1.0f);
    for (int p = 0; p < N; ++p) {
        a[4 * p + 0] = static_cast<float>(p + 1);
        a[4 * p + 1] = 1.0f;
        // Were the fourth float included, each texel would add 1000 to the sum.
        a[4 * p + 3] = 1000.0f;  // not part of the vector
    }
    upload(t(Simulator::kDV), a);
    upload(t(Simulator::kC), ones);
    constexpr VarTexel kWritten = {3, 5};
    for (const Case& testCase : cases) {
        // Var is both the source of the divisor and the target, so it is restored before each
        // case; the comparison below then covers the whole texture and catches a write to any
        // texel but kWritten.
        upload(t(Simulator::kVar), var);
        sim->dotVekVek(t(Simulator::kVar), t(Simulator::kDV), t(Simulator::kC), testCase.areaWidth,
                       testCase.areaHeight, kWritten.x, kWritten.y, Simulator::kNoTexel,
                       testCase.indB);
        float sum = 0.0f;
        for (int r = 0; r < testCase.areaHeight; ++r) {
            for (int c = 0; c < testCase.areaWidth; ++c) {
                // A texel contributes (p + 1) * 1 + 1 * 1 + 0. The full sheet sums to 5050 + 100 =
                // 5150, which over -4 is -1287.5, and the 7 x 3 area to 294 + 21 = 315. All of
                // these are exact in a float, so the test can compare for equality.
                sum += static_cast<float>(r * W + c + 1) + 1.0f;
            }
        }
        const float scalar = testCase.denominator == 0.0f ? 0.0f : sum / testCase.denominator;
        std::vector<float> expected = var;
        for (int m = 0; m < 4; ++m) {
            expected[4 * (kWritten.y * W + kWritten.x) + m] = scalar;
        }
        EXPECT_EQ(readBack(t(Simulator::kVar), W, H), expected)
            << testCase.areaWidth << " x " << testCase.areaHeight << " / " << testCase.denominator;
    }
}

TEST_F(SimulatorPasses, ScalarProductOfOnesIsThreeTimesTheParticleCount) {
    const std::vector<float> ones(4 * N, 1.0f);
    upload(t(Simulator::kR), ones);
    upload(t(Simulator::kQS), ones);
    // The result goes to texel (0, 3), where SetUp had put the scalar of kZero; the next SetUp
    // puts it back.
    sim->dotVekVek(t(Simulator::kVar), t(Simulator::kR), t(Simulator::kQS), W, H, 0, 3,
                   Simulator::kNoTexel, Simulator::kNoTexel);
    std::vector<float> expected = var;
    for (int m = 0; m < 4; ++m) {
        // Three components of 1 for each of 100 particles; the fourth floats, also 1, would raise
        // this to 400 if they counted.
        expected[4 * (3 * W) + m] = 300.0f;
    }
    EXPECT_EQ(readBack(t(Simulator::kVar), W, H), expected);
}

TEST_F(SimulatorPasses, SumRekkeFillsColumnZeroFromTheRestOfEachRow) {
    for (Role role : {Simulator::kDFDX, Simulator::kDFDV}) {
        // Adding the role to the seed gives the two matrices different contents, so a result
        // written to the wrong one does not pass.
        upload(t(role), randomValues(4 * 26 * kBlockHeight, -1.0f, 1.0f, 9 + role));
    }
    const std::vector<float> dfdx = readBack(t(Simulator::kDFDX), 26, kBlockHeight);
    const std::vector<float> dfdv = readBack(t(Simulator::kDFDV), 26, kBlockHeight);
    sim->sumRekke();
    for (auto [role, before] :
         {std::pair{Simulator::kDFDX, &dfdx}, std::pair{Simulator::kDFDV, &dfdv}}) {
        std::vector<float> expected = *before;
        for (int row = 0; row < kBlockHeight; ++row) {
            for (int m = 0; m < 3; ++m) {
                // The sum leaves out the old value of column 0, which is random here, so a pass
                // that added it in would be noticed. Column 13 does count.
                float sum = 0.0f;
                for (int k = 1; k < 26; ++k) {
                    sum += (*before)[4 * (row * 26 + k) + m];
                }
                expected[4 * (row * 26) + m] = -sum;
            }
        }
        const std::vector<float> after = readBack(t(role), 26, kBlockHeight);
        expectNear(after, expected, 1e-5, "sumRekke role " + std::to_string(role));
        for (int row = 0; row < kBlockHeight; ++row) {
            // Starts at float 4, just past column 0. The other 25 columns must keep their exact
            // values, including the fourth floats that expectNear skips.
            for (int i = 4; i < 4 * 26; ++i) {
                ASSERT_EQ(after[4 * 26 * row + i], (*before)[4 * 26 * row + i])
                    << "row " << row << " column " << i / 4;
            }
        }
    }
}

}  // namespace
