// Whole steps against the CPU implementation of the same discretisation in
// double precision: the state after 1, 10 and 100 steps, every intermediate
// target of a step from a moving state, the fixed row, and the exchange of
// the ping-pong roles.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "simulator_fixture.h"
#include "tests/vevra/cpu_reference/cpu_reference.h"
#include "vevra/gpu/draw.h"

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

}  // namespace
