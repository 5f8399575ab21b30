// One time step: forces and Jacobians, the filtered preconditioned
// conjugate-gradient solve of the implicit system, and the integration.
//
// With h = m_dt, S the filter and P1 the inverse diagonal of A, the solve is
//
//   A = M - h DFDV - h^2 DFDX,  b = S (F + S DFDX h v),  a0 = S F
//   r = b - S A a0,  c = S P1 r,  delta = r . c
//   repeated a fixed number of times:
//     q = S A c,  alpha = delta / (c . q)
//     a += alpha c,  r -= alpha q,  s = S P1 r
//     delta' = r . s,  c = S (s + (delta' / delta) c)
//   a = S a
//
// and every scalar stays in a texel of Var, so the CPU never waits.
#include <utility>

#include <GL/glew.h>

#include "vevra/app/simulator.h"
#include "vevra/app/simulator_pass_helpers.h"
#include "vevra/app/simulator_programs.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/pass_state.h"
#include "vevra/gpu/tekstur.h"

namespace {

// Texture units the passes bind their inputs to.
constexpr int kPassUnits = 4;

// Texels of Var.
constexpr Simulator::VarTexel kDelta0 = {0, 0};
constexpr Simulator::VarTexel kDeltaA = {0, 1};
constexpr Simulator::VarTexel kDeltaB = {0, 2};
constexpr Simulator::VarTexel kAlphaInverse = {0, 3};

}  // namespace

void Simulator::step() {
    glGetError();

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    GLint drawBuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);

    {
        PassScope passes(*m_state);
        m_state->viewport(0, 0, m_width, m_height);
        beregnKrefter();
        solve();
        integrer();
    }
    if (m_dumpEnabled) {
        skrivTeksturer();
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDrawBuffer(static_cast<GLenum>(drawBuffer));
    glEnable(GL_DEPTH_TEST);
    // An enabled rectangle target, left by whoever bound a texture with
    // Tekstur::bind, would texture the points that the frame draws next.
    for (int i = kPassUnits - 1; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
}

// The three programs read positions and velocities (beregnF and beregnDFDX
// the rest lengths too) and draw over the whole of their target: W x H for
// the forces, 26 x 3N for the Jacobians. `at` says where each program keeps
// the parameters it has; the vertex stage gets the target's size.
void Simulator::forcePass(CGStruct& program, const program::ForceParams& at, Role target, int width,
                          int height) {
    m_state->setTarget(*m_targets[target]);
    m_state->useProgram(program, true);
    CGparameter* par = program.m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *m_targets[kPos], par[at.p0]);
    m_state->bindInput(GL_TEXTURE1, *m_targets[kVel], par[at.v0]);
    if (at.rest != program::kAbsent) {
        m_state->bindInput(GL_TEXTURE2, *m_rest, par[at.rest]);
    }
    m_state->set1f(par[at.ks], m_ks);
    m_state->set1f(par[at.kd], m_kd);
    if (at.sizeBig != program::kAbsent) {
        setSize(*m_state, par[at.sizeBig], kBlockWidth, 3 * m_width * m_height);
    }
    setSize(*m_state, par[at.size], m_width, m_height);
    setSize(*m_state, program.m_vertexParams[program::kVertexSize], width, height);
    m_state->viewport(0, 0, width, height);
    glClear(kForcePassClear);
    drawQuad();
}

void Simulator::beregnKrefter() {
    const int blockHeight = 3 * m_width * m_height;
    forcePass(*m_beregnF, program::kBeregnFParams, kF, m_width, m_height);
    forcePass(*m_beregnDFDX, program::kBeregnDFDXParams, kDFDX, kBlockWidth, blockHeight);
    forcePass(*m_beregnDFDV, program::kBeregnDFDVParams, kDFDV, kBlockWidth, blockHeight);
    sumRekke();
}

// The symbols of the method (top of this file) and the roles that hold them:
//
//   A        A              system matrix, block layout
//   b        b              right-hand side; b1 holds its parts on the way
//   P1       P1             the reciprocal diagonal of A, the preconditioner;
//                           P holds the diagonal itself
//   a        DV             current iterate; DV1 receives the next one
//   r        r              current residual; r1 receives the next one
//   c        c              search direction; cTmp its unfiltered successor
//   q, s     QS             q = S A c, then s = S P1 r, one after the other
//   delta0   Var (0, 0)     b . (S P b); computed, read only by the dump
//   delta    Var newest     newest r . s; previous holds the one before
//   1/alpha  Var (0, 3)     (c . q) / delta
//
// DV and DV1, r and r1 exchange roles after each write (exchange), so the names
// above always denote the current texture. The solve reads as its stages: the
// system, the right-hand side, the preconditioner, the start iterate, a fixed
// number of iterations (simulator.cpp says how many) and the final filter.
void Simulator::solve() {
    assembleSystem();
    rightHandSide();
    preconditioner();
    Deltas deltas = {kDeltaA, kDeltaB};
    startIterate(deltas);
    for (int i = 0; i < m_iterations; ++i) {
        iterate(deltas);
    }
    filterSolution();
}

// A = M - h DFDV - h^2 DFDX, block by block.
void Simulator::assembleSystem() {
    using namespace program;
    const int blockHeight = 3 * m_width * m_height;
    m_state->setTarget(*m_targets[kA]);
    m_state->useProgram(*m_genererA, false);
    CGparameter* par = m_genererA->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *m_masse, par[kGaM]);
    m_state->bindInput(GL_TEXTURE1, *m_targets[kDFDV], par[kGaDfdv]);
    m_state->bindInput(GL_TEXTURE2, *m_targets[kDFDX], par[kGaDfdx]);
    m_state->set1f(par[kGaDt], m_dt);
    setSize(*m_state, par[kGaSize], kBlockWidth, blockHeight);
    setSize(*m_state, par[kGaSizeS], m_width, m_height);
    m_state->viewport(0, 0, kBlockWidth, blockHeight);
    drawQuad();
}

// b = S (F + S DFDX h v), built up in b1 and b.
void Simulator::rightHandSide() {
    const int w = m_width;
    const int h = m_height;
    sumVekVekA(m_targets[kB1], m_targets[kVel], m_targets[kNullVek], w, h, m_dt);
    mulSMatVekFil(m_targets[kB], m_targets[kDFDX], m_S, m_targets[kB1], w, h, 1.0f);
    sumVekVekA(m_targets[kB1], m_targets[kF], m_targets[kB], w, h, 1.0f);
    filtrer(m_targets[kB], m_targets[kB1], m_S, w, h);
}

// P, the diagonal of A, and P1, its reciprocal.
void Simulator::preconditioner() {
    genererP(m_targets[kP], m_targets[kP1], m_targets[kA], m_width, m_height);
}

// a0 = S F, then delta0, the first residual r = b - S A a0, the first search
// direction c = S P1 r and delta = r . c, at deltas.newest.
void Simulator::startIterate(const Deltas& deltas) {
    const int w = m_width;
    const int h = m_height;
    kopierVek(m_targets[kDV1], m_targets[kF], w, h);
    filtrer(m_targets[kDV], m_targets[kDV1], m_S, w, h);

    mulIMatVekFil(m_targets[kQS], m_targets[kP], m_S, m_targets[kB], w, h, 1.0f);
    dotVekVek(m_targets[kVar], m_targets[kB], m_targets[kQS], w, h, kDelta0.x, kDelta0.y, kNoTexel,
              kNoTexel);
    mulSMatVekFil(m_targets[kQS], m_targets[kA], m_S, m_targets[kDV], w, h, 1.0f);
    minusVekVek(m_targets[kR], m_targets[kB], m_targets[kQS], w, h, kNoTexel, kNoTexel);
    mulIMatVekFil(m_targets[kC], m_targets[kP1], m_S, m_targets[kR], w, h, 1.0f);
    dotVekVek(m_targets[kVar], m_targets[kR], m_targets[kC], w, h, deltas.newest.x, deltas.newest.y,
              kNoTexel, kNoTexel);
}

// One iteration of the method: the step along c, the new residual, and the
// next search direction. The newest delta becomes the previous one.
void Simulator::iterate(Deltas& deltas) {
    const int w = m_width;
    const int h = m_height;
    mulSMatVekFil(m_targets[kQS], m_targets[kA], m_S, m_targets[kC], w, h, 1.0f);
    dotVekVek(m_targets[kVar], m_targets[kC], m_targets[kQS], w, h, kAlphaInverse.x,
              kAlphaInverse.y, kNoTexel, deltas.newest);
    sumVekVek(m_targets[kDV1], m_targets[kDV], m_targets[kC], w, h, kNoTexel, kAlphaInverse);
    minusVekVek(m_targets[kR1], m_targets[kR], m_targets[kQS], w, h, kNoTexel, kAlphaInverse);
    exchange(kR, kR1);
    exchange(kDV, kDV1);

    mulIMatVekFil(m_targets[kQS], m_targets[kP1], m_S, m_targets[kR], w, h, 1.0f);
    std::swap(deltas.newest, deltas.previous);
    dotVekVek(m_targets[kVar], m_targets[kR], m_targets[kQS], w, h, deltas.newest.x,
              deltas.newest.y, kNoTexel, kNoTexel);
    sumVekVek(m_targets[kCTmp], m_targets[kQS], m_targets[kC], w, h, deltas.newest,
              deltas.previous);
    filtrer(m_targets[kC], m_targets[kCTmp], m_S, w, h);
}

// a = S a: the iterations leave a sum of filtered vectors, filtered once more.
void Simulator::filterSolution() {
    filtrer(m_targets[kDV1], m_targets[kDV], m_S, m_width, m_height);
    exchange(kDV, kDV1);
}

void Simulator::integrer() {
    using namespace program;
    const int w = m_width;
    const int h = m_height;

    m_state->setTarget(*m_targets[kPosFoer]);
    m_state->useProgram(*m_itererP0, false);
    CGparameter* par = m_itererP0->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *m_targets[kVel], par[kIpV0]);
    m_state->bindInput(GL_TEXTURE1, *m_targets[kDV], par[kIpDV]);
    m_state->bindInput(GL_TEXTURE2, *m_targets[kPos], par[kIpP0]);
    m_state->set1f(par[kIpDt], m_dt);
    setSize(*m_state, par[kIpSize], w, h);
    m_state->viewport(0, 0, w, h);
    barrierIfFeedback(m_targets[kPosFoer], {m_targets[kPos]});
    drawQuad();

    m_state->setTarget(*m_targets[kVelFoer]);
    m_state->useProgram(*m_itererV0, false);
    par = m_itererV0->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *m_targets[kVel], par[kIvV0]);
    m_state->bindInput(GL_TEXTURE1, *m_targets[kDV], par[kIvDV]);
    m_state->set1f(par[kIvDt], m_dt);
    setSize(*m_state, par[kIvSize], w, h);
    m_state->viewport(0, 0, w, h);
    barrierIfFeedback(m_targets[kVelFoer], {m_targets[kVel]});
    drawQuad();

    exchange(kPos, kPosFoer);
    exchange(kVel, kVelFoer);
}
