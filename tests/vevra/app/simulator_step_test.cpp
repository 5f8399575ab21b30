// Whole steps against the CPU implementation of the same discretisation in
// double precision: the state after 1, 10 and 100 steps, every intermediate
// target of a step from a moving state, the fixed row, and the exchange of
// the ping-pong roles.
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "scratch_folder.h"
#include "simulator_fixture.h"
#include "tests/vevra/cpu_reference/cpu_reference.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/dump_text.h"

namespace {

constexpr int W = 10;
constexpr int H = 10;
constexpr int N = W * H;

using reference::BlockRow;
using reference::Vec;

// Positions and velocities of the GPU agree with the reference within this.
constexpr double kTilstandToleranse = 1e-3;

// Absolute tolerances: single-precision rounding is relative to the largest
// term that enters a value, not to the value.
void forventVektorer(const std::vector<float>& gpu, const std::vector<Vec>& cpu, double toleranse,
                     const char* hva) {
    ASSERT_EQ(gpu.size(), 4 * cpu.size());
    for (size_t p = 0; p < cpu.size(); ++p) {
        for (int e = 0; e < 3; ++e) {
            ASSERT_NEAR(gpu[4 * p + e], cpu[p][e], toleranse)
                << hva << " particle " << p << " component " << e;
        }
    }
}

void forventBlokker(const std::vector<float>& gpu, const std::vector<BlockRow>& cpu,
                    double toleranse, const char* hva) {
    ASSERT_EQ(gpu.size(), 4u * 26 * 3 * cpu.size());
    for (size_t p = 0; p < cpu.size(); ++p) {
        for (int e = 0; e < 3; ++e) {
            for (int k = 0; k < 26; ++k) {
                const float* t = &gpu[4 * ((3 * p + e) * 26 + k)];
                for (int m = 0; m < 3; ++m) {
                    ASSERT_NEAR(t[m], cpu[p][k][e][m], toleranse)
                        << hva << " particle " << p << " row " << e << " slot " << k << " column "
                        << m;
                }
            }
        }
    }
}

class SimulatorStep : public testing::Test {
  protected:
    SimulatorStep() : sim(lagSimulator(W, H)), ark(W, H) {}

    std::vector<float> les(Simulator::Role rolle) { return lesTilbake(sim->target(rolle), W, H); }

    void steg(int antall) {
        for (int i = 0; i < antall; ++i) {
            sim->step();
            ark.step();
        }
    }

    void forventTilstand(const char* naar) {
        SCOPED_TRACE(naar);
        forventVektorer(les(Simulator::kPos), ark.x, kTilstandToleranse, "Pos");
        forventVektorer(les(Simulator::kVel), ark.v, kTilstandToleranse, "Vel");
    }

    Simulator* sim;
    reference::Sheet ark;
};

TEST_F(SimulatorStep, StateFollowsTheCpuStepAfterOneTenAndHundredSteps) {
    steg(1);
    forventTilstand("after 1 step");
    steg(9);
    forventTilstand("after 10 steps");
    steg(90);
    forventTilstand("after 100 steps");

    const std::vector<float> x = les(Simulator::kPos);
    const std::vector<float> v = les(Simulator::kVel);
    for (int p = 0; p < N; ++p) {
        for (int e = 0; e < 4; ++e) {
            ASSERT_TRUE(std::isfinite(x[4 * p + e]) && std::isfinite(v[4 * p + e])) << p;
        }
    }
    for (int c = 0; c < W; ++c) {
        EXPECT_EQ(x[4 * c + 0], 2.0f * c);
        EXPECT_EQ(x[4 * c + 1], 0.0f);
        EXPECT_EQ(x[4 * c + 2], 0.0f);
        for (int e = 0; e < 3; ++e) {
            EXPECT_EQ(v[4 * c + e], 0.0f);
        }
    }
}

// After a few steps the sheet moves, so every term of the system is non-zero.
// The reference takes the state the GPU step started from, so the targets of
// that step differ only by single-precision rounding. Each tolerance is that
// rounding (1e-6) times the largest term entering the target: a diagonal
// block, the sum of up to 24 spring blocks, reaches about 10 ks, which bounds
// the terms of F, DFDX, b and DV; 10 kd those of DFDV; the diagonal of A
// stays below 25, for A and the preconditioner.
TEST_F(SimulatorStep, EveryTargetOfAStepFromAMovingStateMatchesTheCpuStep) {
    steg(9);
    sim->step();
    const std::vector<float> x = les(Simulator::kPosFoer);
    const std::vector<float> v = les(Simulator::kVelFoer);
    for (int p = 0; p < N; ++p) {
        for (int e = 0; e < 3; ++e) {
            ark.x[p][e] = x[4 * p + e];
            ark.v[p][e] = v[4 * p + e];
        }
    }
    ark.step();

    constexpr double kAvrunding = 1e-6;
    const double kraft = kAvrunding * 10 * reference::kKs;
    const double system = kAvrunding * 25.0;
    auto blokker = [&](Simulator::Role rolle) { return lesTilbake(sim->target(rolle), 26, 3 * N); };
    forventVektorer(les(Simulator::kF), ark.F, kraft, "F");
    forventBlokker(blokker(Simulator::kDFDX), ark.DFDX, kraft, "DFDX");
    forventBlokker(blokker(Simulator::kDFDV), ark.DFDV, kAvrunding * 10 * reference::kKd, "DFDV");
    forventBlokker(blokker(Simulator::kA), ark.A, system, "A");
    forventVektorer(les(Simulator::kB), ark.b, kraft, "b");
    forventVektorer(les(Simulator::kP), ark.P, system, "P");
    forventVektorer(les(Simulator::kP1), ark.P1, system, "P1");
    forventVektorer(les(Simulator::kDV), ark.DV, kraft, "DV");
    forventVektorer(les(Simulator::kPos), ark.x, kAvrunding * 10, "Pos");
    forventVektorer(les(Simulator::kVel), ark.v, kAvrunding * 10, "Vel");
}

// The passes enable the rectangle target of every unit they bind; the points
// drawn after a step would otherwise be textured, black on black.
TEST_F(SimulatorStep, LeavesTheFixedFunctionStateAsItFoundIt) {
    glEnable(GL_DEPTH_TEST);
    glViewport(1, 2, 30, 40);
    sim->step();
    GLint enhet = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &enhet);
    EXPECT_EQ(enhet, GL_TEXTURE0);
    for (int i = 0; i < 4; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) << "unit " << i;
    }
    glActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint fbo = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    EXPECT_EQ(fbo, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[1], 2);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(viewport[3], 40);
}

TEST_F(SimulatorStep, EachStepExchangesPositionAndVelocityTargets) {
    struct Forventet {
        Simulator::Role rolle;
        int fbo;
        GLenum etterEtt;
    };
    const Forventet roller[] = {
        {Simulator::kPos, 2, GL_COLOR_ATTACHMENT1_EXT},
        {Simulator::kPosFoer, 2, GL_COLOR_ATTACHMENT0_EXT},
        {Simulator::kVel, 3, GL_COLOR_ATTACHMENT1_EXT},
        {Simulator::kVelFoer, 3, GL_COLOR_ATTACHMENT0_EXT},
    };
    const std::vector<float> start = les(Simulator::kPos);
    sim->step();
    for (const Forventet& f : roller) {
        EXPECT_EQ(sim->target(f.rolle)->m_fbo, sim->fbo(f.fbo)) << f.rolle;
        EXPECT_EQ(sim->target(f.rolle)->m_attachment, f.etterEtt) << f.rolle;
    }
    EXPECT_EQ(les(Simulator::kPosFoer), start);

    sim->step();
    for (const Forventet& f : roller) {
        const GLenum andre = f.etterEtt == GL_COLOR_ATTACHMENT0_EXT ? GL_COLOR_ATTACHMENT1_EXT
                                                                    : GL_COLOR_ATTACHMENT0_EXT;
        EXPECT_EQ(sim->target(f.rolle)->m_fbo, sim->fbo(f.fbo)) << f.rolle;
        EXPECT_EQ(sim->target(f.rolle)->m_attachment, andre) << f.rolle;
    }
}

// A step from a moving sheet, so that the roles' textures differ; each of the
// fifteen files must then hold the text of its own role's texture, as the
// table below pairs them.
TEST_F(SimulatorStep, EachDumpFileHoldsTheTextOfItsOwnRolesTexture) {
    const ScratchFolder mappe(ScratchFolder::kAsWorkingDirectory);
    std::filesystem::create_directory("ut-filer");
    lastOpp(sim->target(Simulator::kVel), tilfeldige(4 * N, -1.0f, 1.0f, 11));
    sim->step();

    const struct {
        const char* fil;
        Simulator::Role rolle;
        bool blokk;  // 26 x 3N rather than W x H
    } dumper[] = {
        {"F.txt", Simulator::kF, false},      {"DFDX.txt", Simulator::kDFDX, true},
        {"DFDV.txt", Simulator::kDFDV, true}, {"A.txt", Simulator::kA, true},
        {"b.txt", Simulator::kB, false},      {"b1.txt", Simulator::kB1, false},
        {"P.txt", Simulator::kP, false},      {"P1.txt", Simulator::kP1, false},
        {"Var.txt", Simulator::kVar, false},  {"QS.txt", Simulator::kQS, false},
        {"DV.txt", Simulator::kDV, false},    {"PosFoer.txt", Simulator::kPosFoer, false},
        {"Pos.txt", Simulator::kPos, false},  {"VelFoer.txt", Simulator::kVelFoer, false},
        {"Vel.txt", Simulator::kVel, false},
    };
    std::set<std::string> tekster;
    for (const auto& d : dumper) {
        const int w = d.blokk ? 26 : W;
        const int h = d.blokk ? 3 * N : H;
        std::string forventet;
        appendDumpText(forventet, w, h, lesTilbake(sim->target(d.rolle), w, h).data());
        EXPECT_EQ(mappe.read(std::string("ut-filer/") + d.fil), forventet) << d.fil;
        tekster.insert(forventet);
    }
    // Otherwise two files could be exchanged unnoticed.
    EXPECT_EQ(tekster.size(), std::size(dumper)) << "two roles have the same text";
}

// The damping term of the spring force alone: without stiffness, with kd = 1,
// on the sheet at rest length (particle (c, r) at (2c, r, 0)), where one
// particle moves along +x and all others rest. A spring from p to q along
// n = d / |d| pulls p with kd n (n . (v_q - v_p)); every particle also has
// its weight m g along +z.
TEST_F(SimulatorStep, TheForcePassAddsTheDampingOfEverySpringToGravity) {
    constexpr float kKd = 1.0f;    // N s/m
    constexpr float kFart = 0.5f;  // m/s of the moving particle, along +x
    constexpr int kC = 5;          // the moving particle, inside the sheet
    constexpr int kR = 5;
    sim->setSpringConstants(0.0f, kKd);
    std::vector<float> fart(4 * N, 0.0f);
    fart[4 * (kR * W + kC)] = kFart;
    lastOpp(sim->target(Simulator::kVel), fart);
    sim->step();
    const std::vector<float> F = les(Simulator::kF);

    // The moving particle is braked by its 24 springs with kd sum n_x^2 v:
    // for d = (2 dx, dy), n_x^2 = 4 dx^2 / (4 dx^2 + dy^2), summed over
    // dx = +-1 (dy = 0, +-1, +-2: 2 + 4 4/5 + 4 1/2) and dx = +-2
    // (2 + 4 16/17 + 4 4/5); dx = 0 gives nothing. The y parts cancel.
    const double brems = 2 + 4 * 4.0 / 5 + 4 * 0.5 + 2 + 4 * 16.0 / 17 + 4 * 4.0 / 5;
    const struct {
        const char* hvem;
        int dc;
        int dr;
        Vec kraft;  // beyond gravity, N
    } tilfeller[] = {
        {"the moving particle", 0, 0, {-kKd * brems * kFart, 0, 0}},
        {"along the spring in x", 1, 0, {kKd * kFart, 0, 0}},
        {"two columns away in x", -2, 0, {kKd * kFart, 0, 0}},
        {"across, in y", 0, 1, {0, 0, 0}},
        // n = (2, 1, 0) / sqrt 5, n . v = 2 v / sqrt 5.
        {"on the diagonal", 1, 1, {kKd * kFart * 4 / 5, kKd * kFart * 2 / 5, 0}},
        {"on the other diagonal", -1, 1, {kKd * kFart * 4 / 5, -kKd * kFart * 2 / 5, 0}},
        // n = (4, 2, 0) / sqrt 20.
        {"two over, two up", 2, 2, {kKd * kFart * 16 / 20, kKd * kFart * 8 / 20, 0}},
        {"beyond the neighbourhood", 3, 0, {0, 0, 0}},
    };
    const Vec vekt = {0, 0, reference::kMass * reference::kGravity};
    for (const auto& t : tilfeller) {
        const float* f = &F[4 * ((kR + t.dr) * W + kC + t.dc)];
        for (int e = 0; e < 3; ++e) {
            EXPECT_NEAR(f[e], vekt[e] + t.kraft[e], 1e-5) << t.hvem << ", component " << e;
        }
    }
    // Every particle outside the moving one's neighbourhood feels its weight alone.
    for (int p = 0; p < N; ++p) {
        if (std::abs(p % W - kC) > 2 || std::abs(p / W - kR) > 2) {
            for (int e = 0; e < 3; ++e) {
                ASSERT_EQ(F[4 * p + e], static_cast<float>(vekt[e])) << "particle " << p;
            }
        }
    }
}

}  // namespace
