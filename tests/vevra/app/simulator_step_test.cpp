// Whole steps against the CPU implementation of the same discretisation in
// double precision: the state after 1, 10 and 100 steps, every intermediate
// target of a step from a moving state, the fixed row, and the exchange of
// the ping-pong roles, and the passes of a step in their order.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "bench/vevra/cpu_reference/cpu_reference.h"
#include "scratch_folder.h"
#include "simulator_fixture.h"
#include "vevra/app/simulator_roles.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/dump_text.h"
#include "vevra/gpu/pass_state.h"

namespace {

constexpr int W = 10;
constexpr int H = 10;
constexpr int N = W * H;

using reference::BlockRow;
using reference::Vec;

// Positions and velocities of the GPU agree with the reference within this.
constexpr double kStateTolerance = 1e-3;

// Absolute tolerances: single-precision rounding is relative to the largest
// term that enters a value, not to the value.
void expectVectors(const std::vector<float>& gpu, const std::vector<Vec>& cpu, double tolerance,
                   const char* what) {
    ASSERT_EQ(gpu.size(), 4 * cpu.size());
    for (size_t p = 0; p < cpu.size(); ++p) {
        for (int e = 0; e < 3; ++e) {
            ASSERT_NEAR(gpu[4 * p + e], cpu[p][e], tolerance)
                << what << " particle " << p << " component " << e;
        }
    }
}

void expectBlocks(const std::vector<float>& gpu, const std::vector<BlockRow>& cpu, double tolerance,
                  const char* what) {
    ASSERT_EQ(gpu.size(), 4u * 26 * 3 * cpu.size());
    for (size_t p = 0; p < cpu.size(); ++p) {
        for (int e = 0; e < 3; ++e) {
            for (int k = 0; k < 26; ++k) {
                const float* t = &gpu[4 * ((3 * p + e) * 26 + k)];
                for (int m = 0; m < 3; ++m) {
                    ASSERT_NEAR(t[m], cpu[p][k][e][m], tolerance)
                        << what << " particle " << p << " row " << e << " slot " << k << " column "
                        << m;
                }
            }
        }
    }
}

class SimulatorStep : public testing::Test {
  protected:
    SimulatorStep() : sim(makeSimulator(W, H)), sheet(W, H) {}

    std::vector<float> readRole(Simulator::Role role) { return readBack(sim->target(role), W, H); }

    void runSteps(int count) {
        for (int i = 0; i < count; ++i) {
            sim->step();
            sheet.step();
        }
    }

    void expectState(const char* when) {
        SCOPED_TRACE(when);
        expectVectors(readRole(Simulator::kPos), sheet.x, kStateTolerance, "Pos");
        expectVectors(readRole(Simulator::kVel), sheet.v, kStateTolerance, "Vel");
    }

    Simulator* sim;
    reference::Sheet sheet;
};

TEST_F(SimulatorStep, StateFollowsTheCpuStepAfterOneTenAndHundredSteps) {
    runSteps(1);
    expectState("after 1 step");
    runSteps(9);
    expectState("after 10 steps");
    runSteps(90);
    expectState("after 100 steps");

    const std::vector<float> x = readRole(Simulator::kPos);
    const std::vector<float> v = readRole(Simulator::kVel);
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
// stays below 25, for A and the preconditioner. The new velocity takes h DV
// and the new position h times the new velocity, so each carries h times the
// tolerance of what it takes: llvmpipe's and softpipe's roundings of a scalar
// product differ in the last bit, which the solve carries into DV.
TEST_F(SimulatorStep, EveryTargetOfAStepFromAMovingStateMatchesTheCpuStep) {
    runSteps(9);
    sim->step();
    const std::vector<float> x = readRole(Simulator::kPosFoer);
    const std::vector<float> v = readRole(Simulator::kVelFoer);
    for (int p = 0; p < N; ++p) {
        for (int e = 0; e < 3; ++e) {
            sheet.x[p][e] = x[4 * p + e];
            sheet.v[p][e] = v[4 * p + e];
        }
    }
    sheet.step();

    constexpr double kRounding = 1e-6;
    const double force = kRounding * 10 * reference::kKs;
    const double system = kRounding * 25.0;
    auto blocks = [&](Simulator::Role role) { return readBack(sim->target(role), 26, 3 * N); };
    expectVectors(readRole(Simulator::kF), sheet.F, force, "F");
    expectBlocks(blocks(Simulator::kDFDX), sheet.DFDX, force, "DFDX");
    expectBlocks(blocks(Simulator::kDFDV), sheet.DFDV, kRounding * 10 * reference::kKd, "DFDV");
    expectBlocks(blocks(Simulator::kA), sheet.A, system, "A");
    expectVectors(readRole(Simulator::kB), sheet.b, force, "b");
    expectVectors(readRole(Simulator::kP), sheet.P, system, "P");
    expectVectors(readRole(Simulator::kP1), sheet.P1, system, "P1");
    expectVectors(readRole(Simulator::kDV), sheet.DV, force, "DV");
    const double velocity = reference::kDt * force;
    expectVectors(readRole(Simulator::kVel), sheet.v, velocity, "Vel");
    expectVectors(readRole(Simulator::kPos), sheet.x, reference::kDt * velocity, "Pos");
}

// The name a pass is known by: its program's entry, or its file's for the
// programs whose entry is "main".
std::string passName(const PassRecord& pass) {
    const std::string& name = pass.program->m_fragmentName;  // file(entry)
    const size_t open = name.find('(');
    const std::string entry = name.substr(open + 1, name.size() - open - 2);
    return entry == "main" ? name.substr(0, name.find('.')) : entry;
}

// Every pass of a step, by program and viewport, in the order of the method;
// a pass dropped or moved, or an iteration fewer, shows here, where the
// state's tolerance would hide it.
TEST_F(SimulatorStep, RunsThePassesOfTheMethodWithThirtyIterations) {
    constexpr int kIterations = 30;  // 3 (W + H) / 2
    const std::string vector = " 10x10";
    const std::string block = " 26x300";
    std::vector<std::string> expected;
    auto add = [&](std::initializer_list<std::string> passes) {
        expected.insert(expected.end(), passes);
    };
    // Products per particle, halved 10 -> 5 -> 2 -> 1, the sum copied into Var.
    const auto dot = {"mulPiksel" + vector, std::string("halver 5x5"), std::string("halver 2x2"),
                      std::string("halver 1x1"), std::string("kopier 1x1")};

    add({"beregnF" + vector, "beregnDFDX" + block, "beregnDFDV" + block, "sumRekke" + block,
         "sumRekke" + block});
    add({"genererA" + block});
    add({"sumVekVekA" + vector, "mulSMatVekFil" + vector, "sumVekVekA" + vector,
         "filter" + vector});
    add({"genP" + vector, "genP1" + vector});
    add({"kopier" + vector, "filter" + vector, "mulIMatVekFil" + vector});
    add(dot);
    add({"mulSMatVekFil" + vector, "minusVekVek" + vector, "mulIMatVekFil" + vector});
    add(dot);
    for (int i = 0; i < kIterations; ++i) {
        add({"mulSMatVekFil" + vector});
        add(dot);
        add({"sumVekVek" + vector, "minusVekVek" + vector, "mulIMatVekFil" + vector});
        add(dot);
        add({"sumVekVek" + vector, "filter" + vector});
    }
    add({"filter" + vector, "itererP0" + vector, "itererV0" + vector});

    std::vector<PassRecord> log;
    sim->setDumpEnabled(false);
    sim->setPassLog(&log);
    sim->step();
    sim->setPassLog(nullptr);
    std::vector<std::string> passes;
    int iterations = 0;
    for (const PassRecord& pass : log) {
        passes.push_back(passName(pass) + " " + std::to_string(pass.width) + "x" +
                         std::to_string(pass.height));
        iterations += passes.back() == "sumVekVek" + vector;
    }
    EXPECT_EQ(iterations / 2, kIterations);
    EXPECT_EQ(passes, expected);
}

// The passes enable the rectangle target of every unit they bind; the points
// drawn after a step would otherwise be textured, black on black.
TEST_F(SimulatorStep, LeavesTheFixedFunctionStateAsItFoundIt) {
    glEnable(GL_DEPTH_TEST);
    glViewport(1, 2, 30, 40);
    sim->step();
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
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

// The texture that OpenGL has attached at the framebuffer's attachment.
GLuint attachedTexture(GLuint fbo, GLenum attachment) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    GLint name = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return static_cast<GLuint>(name);
}

// The roles move, the textures stay: after one step Pos is the texture that
// framebuffer 2 has on attachment 1, as OpenGL reports it, and after two it
// is back on attachment 0.
TEST_F(SimulatorStep, EachStepExchangesPositionAndVelocityTargets) {
    struct Expected {
        Simulator::Role role;
        int fbo;
        GLenum afterOne;
    };
    const Expected roles[] = {
        {Simulator::kPos, 2, GL_COLOR_ATTACHMENT1_EXT},
        {Simulator::kPosFoer, 2, GL_COLOR_ATTACHMENT0_EXT},
        {Simulator::kVel, 3, GL_COLOR_ATTACHMENT1_EXT},
        {Simulator::kVelFoer, 3, GL_COLOR_ATTACHMENT0_EXT},
    };
    const std::vector<float> start = readRole(Simulator::kPos);
    sim->step();
    for (const Expected& f : roles) {
        EXPECT_EQ(sim->target(f.role)->m_fbo, sim->fbo(f.fbo)) << f.role;
        EXPECT_EQ(sim->target(f.role)->m_attachment, f.afterOne) << f.role;
        EXPECT_EQ(attachedTexture(sim->fbo(f.fbo), f.afterOne),
                  sim->target(f.role)->m_tekstur->getId())
            << f.role;
    }
    EXPECT_EQ(readRole(Simulator::kPosFoer), start);
    EXPECT_NE(readRole(Simulator::kPos), start);

    sim->step();
    for (const Expected& f : roles) {
        const GLenum other = f.afterOne == GL_COLOR_ATTACHMENT0_EXT ? GL_COLOR_ATTACHMENT1_EXT
                                                                    : GL_COLOR_ATTACHMENT0_EXT;
        EXPECT_EQ(sim->target(f.role)->m_fbo, sim->fbo(f.fbo)) << f.role;
        EXPECT_EQ(sim->target(f.role)->m_attachment, other) << f.role;
        EXPECT_EQ(attachedTexture(sim->fbo(f.fbo), other), sim->target(f.role)->m_tekstur->getId())
            << f.role;
    }
}

// Where the newest delta of the method lies in Var: at (0, 1) before the
// first iteration of every step, then at (0, 2), (0, 1), ... as the newest
// and the previous delta change places once an iteration. After n iterations
// it is r . s for the residual r and the preconditioned residual s that the
// step leaves in r and QS; the other of the two texels holds the delta
// before it, a different number. From rest the first iteration solves the
// system exactly, so the sheet is set moving first.
TEST_F(SimulatorStep, TheNewestDeltaMovesBetweenTwoTexelsOfVarFromTheSameStartEachStep) {
    sim->setDumpEnabled(false);
    runSteps(3);
    const struct {
        int iterations;
        int newest;  // row of the newest delta in column 0 of Var
    } steps[] = {{1, 2}, {1, 2}, {2, 1}, {3, 2}, {4, 1}};
    for (const auto& s : steps) {
        sim->setIterations(s.iterations);
        sim->step();
        const std::vector<float> r = readRole(Simulator::kR);
        const std::vector<float> q = readRole(Simulator::kQS);
        double delta = 0;
        for (int p = 0; p < N; ++p) {
            for (int e = 0; e < 3; ++e) {
                delta += double(r[4 * p + e]) * q[4 * p + e];
            }
        }
        const std::vector<float> var = readRole(Simulator::kVar);
        const double newest = var[4 * W * s.newest];
        const double other = var[4 * W * (3 - s.newest)];
        ASSERT_GT(std::abs(delta), 0.0) << s.iterations << " iterations";
        EXPECT_NEAR(newest, delta, 1e-4 * std::abs(delta)) << s.iterations << " iterations";
        EXPECT_GT(std::abs(other - delta), 1e-2 * std::abs(delta)) << s.iterations << " iterations";
    }
}

// A step from a moving sheet, so that the roles' textures differ; each of the
// fifteen files must then hold the text of its own role's texture, as the
// table below pairs them.
TEST_F(SimulatorStep, EachDumpFileHoldsTheTextOfItsOwnRolesTexture) {
    const ScratchFolder folder(ScratchFolder::kAsWorkingDirectory);
    std::filesystem::create_directory("ut-filer");
    upload(sim->target(Simulator::kVel), randomValues(4 * N, -1.0f, 1.0f, 11));
    sim->step();

    const struct {
        const char* file;
        Simulator::Role role;
        bool block;  // 26 x 3N rather than W x H
    } dumps[] = {
        {"F.txt", Simulator::kF, false},      {"DFDX.txt", Simulator::kDFDX, true},
        {"DFDV.txt", Simulator::kDFDV, true}, {"A.txt", Simulator::kA, true},
        {"b.txt", Simulator::kB, false},      {"b1.txt", Simulator::kB1, false},
        {"P.txt", Simulator::kP, false},      {"P1.txt", Simulator::kP1, false},
        {"Var.txt", Simulator::kVar, false},  {"QS.txt", Simulator::kQS, false},
        {"DV.txt", Simulator::kDV, false},    {"PosFoer.txt", Simulator::kPosFoer, false},
        {"Pos.txt", Simulator::kPos, false},  {"VelFoer.txt", Simulator::kVelFoer, false},
        {"Vel.txt", Simulator::kVel, false},
    };
    std::set<std::string> texts;
    for (const auto& d : dumps) {
        const int w = d.block ? 26 : W;
        const int h = d.block ? 3 * N : H;
        std::string expected;
        appendDumpText(expected, w, h, readBack(sim->target(d.role), w, h).data());
        EXPECT_EQ(folder.read(std::string("ut-filer/") + d.file), expected) << d.file;
        texts.insert(expected);
    }
    // Otherwise two files could be exchanged unnoticed.
    EXPECT_EQ(texts.size(), std::size(dumps)) << "two roles have the same text";
}

// The damping term of the spring force alone: without stiffness, with kd = 1,
// on the sheet at rest length (particle (c, r) at (2c, r, 0)), where one
// particle moves along +x and all others rest. A spring from p to q along
// n = d / |d| pulls p with kd n (n . (v_q - v_p)); every particle also has
// its weight m g along +z.
TEST_F(SimulatorStep, TheForcePassAddsTheDampingOfEverySpringToGravity) {
    constexpr float kKd = 1.0f;     // N s/m
    constexpr float kSpeed = 0.5f;  // m/s of the moving particle, along +x
    constexpr int kC = 5;           // the moving particle, inside the sheet
    constexpr int kR = 5;
    sim->setSpringConstants(0.0f, kKd);
    std::vector<float> velocity(4 * N, 0.0f);
    velocity[4 * (kR * W + kC)] = kSpeed;
    upload(sim->target(Simulator::kVel), velocity);
    sim->step();
    const std::vector<float> F = readRole(Simulator::kF);

    // The moving particle is braked by its 24 springs with kd sum n_x^2 v:
    // for d = (2 dx, dy), n_x^2 = 4 dx^2 / (4 dx^2 + dy^2), summed over
    // dx = +-1 (dy = 0, +-1, +-2: 2 + 4 4/5 + 4 1/2) and dx = +-2
    // (2 + 4 16/17 + 4 4/5); dx = 0 gives nothing. The y parts cancel.
    const double brake = 2 + 4 * 4.0 / 5 + 4 * 0.5 + 2 + 4 * 16.0 / 17 + 4 * 4.0 / 5;
    const struct {
        const char* who;
        int dc;
        int dr;
        Vec force;  // beyond gravity, N
    } cases[] = {
        {"the moving particle", 0, 0, {-kKd * brake * kSpeed, 0, 0}},
        {"along the spring in x", 1, 0, {kKd * kSpeed, 0, 0}},
        {"two columns away in x", -2, 0, {kKd * kSpeed, 0, 0}},
        {"across, in y", 0, 1, {0, 0, 0}},
        // n = (2, 1, 0) / sqrt 5, n . v = 2 v / sqrt 5.
        {"on the diagonal", 1, 1, {kKd * kSpeed * 4 / 5, kKd * kSpeed * 2 / 5, 0}},
        {"on the other diagonal", -1, 1, {kKd * kSpeed * 4 / 5, -kKd * kSpeed * 2 / 5, 0}},
        // n = (4, 2, 0) / sqrt 20.
        {"two over, two up", 2, 2, {kKd * kSpeed * 16 / 20, kKd * kSpeed * 8 / 20, 0}},
        {"beyond the neighbourhood", 3, 0, {0, 0, 0}},
    };
    // The weight comes from the force program's own mass, which must be the
    // simulator's, the mass of the system matrix.
    const Vec weight = {0, 0, Simulator::kMass * reference::kGravity};
    for (const auto& t : cases) {
        const float* f = &F[4 * ((kR + t.dr) * W + kC + t.dc)];
        for (int e = 0; e < 3; ++e) {
            EXPECT_NEAR(f[e], weight[e] + t.force[e], 1e-5) << t.who << ", component " << e;
        }
    }
    // Every particle outside the moving one's neighbourhood feels its weight alone.
    for (int p = 0; p < N; ++p) {
        if (std::abs(p % W - kC) > 2 || std::abs(p / W - kR) > 2) {
            for (int e = 0; e < 3; ++e) {
                ASSERT_EQ(F[4 * p + e], static_cast<float>(weight[e])) << "particle " << p;
            }
        }
    }
}

// Far more iterations than a step needs: past convergence the solve's own
// residual goes on shrinking until its scalar products underflow, and from
// there the iterate grew until it overflowed (both sheets NaN by step 15 of
// these runs). The solve must instead leave a spent iterate as it is, on the
// GPU and in the reference alike, and the two must still agree.
TEST(SimulatorPastConvergence, ASolveFarPastConvergenceStaysFiniteAndFollowsTheCpuStep) {
    constexpr int kGrid = 4;
    constexpr int kIterations = 3000;  // the default is 12
    Simulator* sim = makeSimulator(kGrid, kGrid);
    sim->setDumpEnabled(false);
    sim->setIterations(kIterations);
    reference::Sheet sheet(kGrid, kGrid);
    sheet.iterations = kIterations;
    for (int i = 0; i < 20; ++i) {
        sim->step();
        sheet.step();
    }
    for (const Vec& x : sheet.x) {
        ASSERT_TRUE(std::isfinite(x[0] + x[1] + x[2])) << "the reference";
    }
    // A NaN is near nothing.
    expectVectors(readBack(sim->target(Simulator::kPos), kGrid, kGrid), sheet.x, kStateTolerance,
                  "Pos");
    expectVectors(readBack(sim->target(Simulator::kVel), kGrid, kGrid), sheet.v, kStateTolerance,
                  "Vel");
}

// The quad drawn from its vertex buffer rasterises what the quad drawn between glBegin and glEnd
// does: every target holds the same bits after one step and after ten.
TEST(SimulatorQuad, TheBufferedQuadGivesTheImmediateQuadsBitsInEveryTarget) {
    Simulator* buffered = makeSimulator(W, H);
    Simulator* immediate = makeSimulator(W, H);
    immediate->setQuadDraw(Simulator::QuadDraw::Immediate);
    for (Simulator* sim : {buffered, immediate}) {
        sim->setDumpEnabled(false);
    }
    int done = 0;
    for (const int steps : {1, 10}) {
        for (; done < steps; ++done) {
            buffered->step();
            immediate->step();
        }
        for (const roles::RoleRow& r : roles::kRoles) {
            const int width = roles::textureWidth(r.shape, W);
            const int height = roles::textureHeight(r.shape, W, H);
            const std::vector<float> a = readBack(buffered->target(r.role), width, height);
            const std::vector<float> b = readBack(immediate->target(r.role), width, height);
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                << "role " << r.role << " after " << steps << " steps";
        }
    }
}

}  // namespace
