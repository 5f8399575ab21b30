// Every pass operation on small known inputs, against the same operation
// computed here on the CPU: the vector passes with and without scale factors
// (a zero denominator included), the filtered block and diagonal products,
// the preconditioner, the scalar product by halving, and the diagonal blocks
// that sumRekke fills in from the rest of each row.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "simulator_fixture.h"
#include "vevra/gpu/draw.h"

namespace {

constexpr int W = 10;
constexpr int H = 10;
constexpr int N = W * H;
constexpr int kBlokkHoeyde = 3 * N;

using Role = Simulator::Role;
using VarTexel = Simulator::VarTexel;

// Scalars placed in Var for the factor cases.
constexpr VarTexel kTo = {0, 1};    // holds 2.5
constexpr VarTexel kFire = {0, 2};  // holds -4
constexpr VarTexel kNull = {0, 3};  // holds 0

class SimulatorPasses : public testing::Test {
  protected:
    static void SetUpTestSuite() { sim = lagSimulator(W, H); }

    void SetUp() override {
        forberedPasser();
        glViewport(0, 0, W, H);
        u = tilfeldige(4 * N, -5.0f, 5.0f, 1);
        w = tilfeldige(4 * N, -5.0f, 5.0f, 2);
        var = tilfeldige(4 * N, -1.0f, 1.0f, 3);
        settVar(kTo, 2.5f);
        settVar(kFire, -4.0f);
        settVar(kNull, 0.0f);
        lastOpp(sim->target(Simulator::kDV), u);
        lastOpp(sim->target(Simulator::kC), w);
        lastOpp(sim->target(Simulator::kVar), var);
    }

    void settVar(VarTexel i, float s) {
        for (int m = 0; m < 4; ++m) {
            var[4 * (i.y * W + i.x) + m] = s;
        }
    }

    // Row 0 of the sheet is fixed: the filter zeroes its particles.
    static bool fri(int p) { return p >= W; }

    static DrawObject* t(Role r) { return sim->target(r); }

    static void forventLik(const std::vector<float>& gpu, const std::vector<float>& cpu,
                           double toleranse, const std::string& hva) {
        ASSERT_EQ(gpu.size(), cpu.size());
        for (size_t i = 0; i < cpu.size(); ++i) {
            if (i % 4 == 3) {
                continue;
            }
            ASSERT_NEAR(gpu[i], cpu[i], toleranse * (1.0 + std::abs(cpu[i])))
                << hva << " texel " << i / 4 << " float " << i % 4;
        }
    }

    static Simulator* sim;
    std::vector<float> u;
    std::vector<float> w;
    std::vector<float> var;
};

Simulator* SimulatorPasses::sim = nullptr;

TEST_F(SimulatorPasses, VectorPassesComputeTheirFormula) {
    std::vector<float> diag = tilfeldige(4 * N, 0.5f, 2.0f, 4);
    lastOpp(t(Simulator::kP), diag);

    struct Tilfelle {
        std::string navn;
        std::function<void()> kjoer;
        std::function<float(int p, int e)> forventet;
    };
    const auto ut = [](int p, int e, const std::vector<float>& a) { return a[4 * p + e]; };
    DrawObject* maal = t(Simulator::kDV1);
    const Tilfelle tilfeller[] = {
        {"sumVekVek without factor",
         [&] {
             sim->sumVekVek(maal, t(Simulator::kDV), t(Simulator::kC), W, H, Simulator::kNoTexel,
                            Simulator::kNoTexel);
         },
         [&](int p, int e) { return ut(p, e, u) + ut(p, e, w); }},
        {"sumVekVek with indA / indB",
         [&] { sim->sumVekVek(maal, t(Simulator::kDV), t(Simulator::kC), W, H, kTo, kFire); },
         [&](int p, int e) { return ut(p, e, u) + (2.5f / -4.0f) * ut(p, e, w); }},
        {"sumVekVek with indB alone",
         [&] {
             sim->sumVekVek(maal, t(Simulator::kDV), t(Simulator::kC), W, H, Simulator::kNoTexel,
                            kFire);
         },
         [&](int p, int e) { return ut(p, e, u) + (1.0f / -4.0f) * ut(p, e, w); }},
        {"sumVekVek with a zero denominator",
         [&] { sim->sumVekVek(maal, t(Simulator::kDV), t(Simulator::kC), W, H, kTo, kNull); },
         [&](int p, int e) { return ut(p, e, u); }},
        {"minusVekVek with indA alone",
         [&] {
             sim->minusVekVek(maal, t(Simulator::kDV), t(Simulator::kC), W, H, kFire,
                              Simulator::kNoTexel);
         },
         [&](int p, int e) { return ut(p, e, u) + 4.0f * ut(p, e, w); }},
        {"sumVekVekA",
         [&] { sim->sumVekVekA(maal, t(Simulator::kDV), t(Simulator::kC), W, H, 0.01f); },
         [&](int p, int e) { return 0.01f * ut(p, e, u) + ut(p, e, w); }},
        {"filtrer", [&] { sim->filtrer(maal, t(Simulator::kDV), sim->S(), W, H); },
         [&](int p, int e) { return fri(p) ? ut(p, e, u) : 0.0f; }},
        {"mulIMatVekFil",
         [&] {
             sim->mulIMatVekFil(maal, t(Simulator::kP), sim->S(), t(Simulator::kDV), W, H, 2.0f);
         },
         [&](int p, int e) { return fri(p) ? 2.0f * ut(p, e, diag) * ut(p, e, u) : 0.0f; }},
    };
    for (const Tilfelle& tilfelle : tilfeller) {
        tilfelle.kjoer();
        std::vector<float> forventet(4 * N, 0.0f);
        for (int p = 0; p < N; ++p) {
            for (int e = 0; e < 3; ++e) {
                forventet[4 * p + e] = tilfelle.forventet(p, e);
            }
        }
        forventLik(lesTilbake(maal, W, H), forventet, 1e-6, tilfelle.navn);
    }
}

// Random blocks in every column, also in slot 13 and in the slots whose
// partner lies outside the grid: those must not contribute.
TEST_F(SimulatorPasses, BlockProductSumsDiagonalAndPartnersThenFilters) {
    const std::vector<float> M = tilfeldige(4 * 26 * kBlokkHoeyde, -1.0f, 1.0f, 5);
    lastOpp(t(Simulator::kA), M);
    sim->mulSMatVekFil(t(Simulator::kQS), t(Simulator::kA), sim->S(), t(Simulator::kDV), W, H,
                       0.5f);

    std::vector<float> forventet(4 * N, 0.0f);
    for (int p = W; p < N; ++p) {
        const int c = p % W;
        const int r = p / W;
        for (int k = 0; k < 26; ++k) {
            const int qc = k == 0 ? c : c + (k - 1) % 5 - 2;
            const int qr = k == 0 ? r : r + (k - 1) / 5 - 2;
            if (k == 13 || qc < 0 || qc >= W || qr < 0 || qr >= H) {
                continue;
            }
            const int q = qr * W + qc;
            for (int e = 0; e < 3; ++e) {
                const float* rad = &M[4 * ((3 * p + e) * 26 + k)];
                for (int m = 0; m < 3; ++m) {
                    forventet[4 * p + e] += 0.5f * rad[m] * u[4 * q + m];
                }
            }
        }
    }
    forventLik(lesTilbake(t(Simulator::kQS), W, H), forventet, 1e-5, "mulSMatVekFil");
}

TEST_F(SimulatorPasses, PreconditionerIsTheDiagonalOfTheDiagonalBlocksAndItsReciprocal) {
    std::vector<float> A = tilfeldige(4 * 26 * kBlokkHoeyde, 1.0f, 3.0f, 6);
    // A zero diagonal entry has the reciprocal 0.
    A[4 * ((3 * 17 + 1) * 26) + 1] = 0.0f;
    lastOpp(t(Simulator::kA), A);
    sim->genererP(t(Simulator::kP), t(Simulator::kP1), t(Simulator::kA), W, H);

    std::vector<float> P(4 * N, 0.0f);
    std::vector<float> P1(4 * N, 0.0f);
    for (int p = 0; p < N; ++p) {
        for (int e = 0; e < 3; ++e) {
            P[4 * p + e] = A[4 * ((3 * p + e) * 26) + e];
            P1[4 * p + e] = P[4 * p + e] == 0.0f ? 0.0f : 1.0f / P[4 * p + e];
        }
    }
    forventLik(lesTilbake(t(Simulator::kP), W, H), P, 0.0, "genP");
    forventLik(lesTilbake(t(Simulator::kP1), W, H), P1, 1e-6, "genP1");
}

// Integer texel values make every partial sum exact, so a texel counted twice
// or missed shows; the factor divides by the scalar at indB.
TEST_F(SimulatorPasses, ScalarProductHalvesAnyAreaIntoOneTexelOfVar) {
    struct Tilfelle {
        int bredde;
        int hoeyde;
        VarTexel indB;
        float nevner;
    };
    const Tilfelle tilfeller[] = {
        {10, 10, Simulator::kNoTexel, 1.0f},
        {5, 5, Simulator::kNoTexel, 1.0f},
        {7, 3, Simulator::kNoTexel, 1.0f},
        {1, 1, Simulator::kNoTexel, 1.0f},
        {10, 10, kFire, -4.0f},
        {10, 10, kNull, 0.0f},
    };
    std::vector<float> a(4 * N, 0.0f);
    std::vector<float> en(4 * N, 1.0f);
    for (int p = 0; p < N; ++p) {
        a[4 * p + 0] = static_cast<float>(p + 1);
        a[4 * p + 1] = 1.0f;
        a[4 * p + 3] = 1000.0f;  // not part of the vector
    }
    lastOpp(t(Simulator::kDV), a);
    lastOpp(t(Simulator::kC), en);
    constexpr VarTexel kSkrevet = {3, 5};
    for (const Tilfelle& tilfelle : tilfeller) {
        lastOpp(t(Simulator::kVar), var);
        sim->dotVekVek(t(Simulator::kVar), t(Simulator::kDV), t(Simulator::kC), tilfelle.bredde,
                       tilfelle.hoeyde, kSkrevet.x, kSkrevet.y, Simulator::kNoTexel, tilfelle.indB);
        float sum = 0.0f;
        for (int r = 0; r < tilfelle.hoeyde; ++r) {
            for (int c = 0; c < tilfelle.bredde; ++c) {
                sum += static_cast<float>(r * W + c + 1) + 1.0f;
            }
        }
        const float skalar = tilfelle.nevner == 0.0f ? 0.0f : sum / tilfelle.nevner;
        std::vector<float> forventet = var;
        for (int m = 0; m < 4; ++m) {
            forventet[4 * (kSkrevet.y * W + kSkrevet.x) + m] = skalar;
        }
        EXPECT_EQ(lesTilbake(t(Simulator::kVar), W, H), forventet)
            << tilfelle.bredde << " x " << tilfelle.hoeyde << " / " << tilfelle.nevner;
    }
}

TEST_F(SimulatorPasses, ScalarProductOfOnesIsThreeTimesTheParticleCount) {
    const std::vector<float> en(4 * N, 1.0f);
    lastOpp(t(Simulator::kR), en);
    lastOpp(t(Simulator::kQS), en);
    sim->dotVekVek(t(Simulator::kVar), t(Simulator::kR), t(Simulator::kQS), W, H, 0, 3,
                   Simulator::kNoTexel, Simulator::kNoTexel);
    std::vector<float> forventet = var;
    for (int m = 0; m < 4; ++m) {
        forventet[4 * (3 * W) + m] = 300.0f;
    }
    EXPECT_EQ(lesTilbake(t(Simulator::kVar), W, H), forventet);
}

TEST_F(SimulatorPasses, SumRekkeFillsColumnZeroFromTheRestOfEachRow) {
    for (Role rolle : {Simulator::kDFDX, Simulator::kDFDV}) {
        lastOpp(t(rolle), tilfeldige(4 * 26 * kBlokkHoeyde, -1.0f, 1.0f, 9 + rolle));
    }
    const std::vector<float> dfdx = lesTilbake(t(Simulator::kDFDX), 26, kBlokkHoeyde);
    const std::vector<float> dfdv = lesTilbake(t(Simulator::kDFDV), 26, kBlokkHoeyde);
    sim->sumRekke();
    for (auto [rolle, foer] :
         {std::pair{Simulator::kDFDX, &dfdx}, std::pair{Simulator::kDFDV, &dfdv}}) {
        std::vector<float> forventet = *foer;
        for (int rad = 0; rad < kBlokkHoeyde; ++rad) {
            for (int m = 0; m < 3; ++m) {
                float sum = 0.0f;
                for (int k = 1; k < 26; ++k) {
                    sum += (*foer)[4 * (rad * 26 + k) + m];
                }
                forventet[4 * (rad * 26) + m] = -sum;
            }
        }
        const std::vector<float> etter = lesTilbake(t(rolle), 26, kBlokkHoeyde);
        forventLik(etter, forventet, 1e-5, "sumRekke role " + std::to_string(rolle));
        for (int rad = 0; rad < kBlokkHoeyde; ++rad) {
            for (int i = 4; i < 4 * 26; ++i) {
                ASSERT_EQ(etter[4 * 26 * rad + i], (*foer)[4 * 26 * rad + i])
                    << "row " << rad << " column " << i / 4;
            }
        }
    }
}

}  // namespace
