// The passes of the step: each binds one program, hands its inputs to the
// program's samplers on consecutive texture units, sets its values and draws
// one quad (or one line, or one texel) over its target.
//
// A pass that reads a texture attached to the framebuffer it draws into
// first calls glTextureBarrier(). Var coordinates are handed over as they are;
// the programs that take them start with (-1, -1), "no scalar", so the first
// copy of a step, before any scalar product has set them, copies its source
// unchanged.
#include <functional>
#include <initializer_list>
#include <utility>

#include <GL/glew.h>

#include "vevra/app/simulator.h"
#include "vevra/app/simulator_pass_helpers.h"
#include "vevra/app/simulator_programs.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/pass_quad.h"
#include "vevra/gpu/pass_state.h"
#include "vevra/gpu/tekstur.h"

namespace {

void viewportAndClear(PassState& state, int width, int height) {
    state.viewport(0, 0, width, height);
    glClear(kPassClear);
}

}  // namespace

// An input of a pass: a render target or a texture, the texture unit it is
// bound to (0 for GL_TEXTURE0) and its sampler's position among the program's
// parameters.
struct Simulator::PassInput {
    PassInput(int unit, const DrawObject* target, int param)
        : unit(unit), target(target), param(param) {}
    PassInput(int unit, const Tekstur* texture, int param)
        : unit(unit), texture(texture), param(param) {}
    int unit;
    const DrawObject* target = nullptr;
    const Tekstur* texture = nullptr;
    int param;
};

void Simulator::drawQuad() {
    m_state->identityModelView();
    if (m_quadDraw == QuadDraw::Immediate) {
        PassQuad::drawImmediate(kPassZ);
    } else {
        m_state->bindVertexArray(m_quad->vertexArray());
        m_quad->draw();
    }
    m_state->drew();
}

// Runs in the viewport that the preceding pass left: the caller's W x H.
void Simulator::genererP(DrawObject* targetP, DrawObject* targetP1, DrawObject* matrix, int width,
                         int height) {
    PassScope scope(*m_state);
    for (auto [target, gen] : {std::pair{targetP, m_genP}, std::pair{targetP1, m_genP1}}) {
        barrierIfFeedback(target, {matrix});
        m_state->setTarget(*target);
        m_state->useProgram(*gen, false);
        CGparameter* par = gen->m_fragmentParams;
        m_state->bindInput(GL_TEXTURE0, *matrix, par[program::kGpA]);
        setSize(*m_state, par[program::kGpSize], width, height);
        drawQuad();
    }
}

// The shape of most passes: one program over a width x height target, its
// inputs on the units they name, its size, then whatever else it sets.
void Simulator::vectorPass(const CGStruct& program, DrawObject* target,
                           std::initializer_list<PassInput> inputs, int sizeParam, int width,
                           int height, const std::function<void()>& setRest) {
    PassScope scope(*m_state);
    // One barrier, as barrierIfFeedback gives, however many inputs share the
    // target's framebuffer.
    bool feedback = false;
    for (const PassInput& input : inputs) {
        feedback |= input.target != nullptr && input.target->m_fbo == target->m_fbo;
    }
    if (feedback) {
        glTextureBarrier();
    }
    m_state->setTarget(*target);
    m_state->useProgram(program, false);
    CGparameter* par = program.m_fragmentParams;
    for (const PassInput& input : inputs) {
        const Tekstur& texture =
            input.target != nullptr ? *input.target->m_tekstur : *input.texture;
        m_state->bindInput(GL_TEXTURE0 + input.unit, texture, par[input.param]);
    }
    setSize(*m_state, par[sizeParam], width, height);
    if (setRest) {
        setRest();
    }
    viewportAndClear(*m_state, width, height);
    drawQuad();
}

void Simulator::kopierVek(DrawObject* target, DrawObject* source, int width, int height) {
    using namespace program;
    vectorPass(*m_kopier, target, {{0, source, kKoV}}, kKoSize, width, height, nullptr);
}

void Simulator::filtrer(DrawObject* target, DrawObject* source, Tekstur* S, int width, int height) {
    using namespace program;
    vectorPass(*m_filter, target, {{0, source, kFiV}, {1, S, kFiS}}, kFiSize, width, height,
               nullptr);
}

void Simulator::scaledVectorPass(CGStruct* vekVek, DrawObject* target, DrawObject* v0,
                                 DrawObject* v1, int width, int height, VarTexel indA,
                                 VarTexel indB) {
    using namespace program;
    vectorPass(*vekVek, target, {{0, v0, kVvV0}, {1, v1, kVvV1}, {2, m_targets[kVar], kVvVar}},
               kVvSize, width, height, [&] {
                   CGparameter* par = vekVek->m_fragmentParams;
                   setVarTexel(*m_state, par[kVvIndA], indA);
                   setVarTexel(*m_state, par[kVvIndB], indB);
               });
}

void Simulator::sumVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                          VarTexel indA, VarTexel indB) {
    scaledVectorPass(m_sumVekVek, target, v0, v1, width, height, indA, indB);
}

void Simulator::minusVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width,
                            int height, VarTexel indA, VarTexel indB) {
    scaledVectorPass(m_minusVekVek, target, v0, v1, width, height, indA, indB);
}

void Simulator::sumVekVekA(DrawObject* target, DrawObject* v0, DrawObject* v1, int width,
                           int height, float faktor) {
    using namespace program;
    vectorPass(*m_sumVekVekA, target, {{0, v0, kVaV0}, {1, v1, kVaV1}}, kVaSize, width, height,
               [&] { m_state->set1f(m_sumVekVekA->m_fragmentParams[kVaFaktor], faktor); });
}

void Simulator::mulIMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S,
                              DrawObject* vector, int width, int height, float faktor) {
    using namespace program;
    vectorPass(*m_mulIMatVekFil, target, {{0, matrix, kImIMat}, {1, S, kImS}, {2, vector, kImVek}},
               kImSize, width, height,
               [&] { m_state->set1f(m_mulIMatVekFil->m_fragmentParams[kImFaktor], faktor); });
}

// Unit 1 stays free: it belonged to a second matrix that no pass passes.
void Simulator::mulSMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S,
                              DrawObject* vector, int width, int height, float faktor) {
    using namespace program;
    vectorPass(*m_mulSMatVekFil, target, {{0, matrix, kSmMatD}, {2, S, kSmS}, {3, vector, kSmVek}},
               kSmSize, width, height, [&] {
                   CGparameter* par = m_mulSMatVekFil->m_fragmentParams;
                   setSize(*m_state, par[kSmSizeBIG], kBlockWidth, 3 * width * height);
                   m_state->set1f(par[kSmFaktor], faktor);
               });
}

// The scalar product v0 . v1 times the factor indA / indB, into texel (x, y)
// of target: per-particle products, halved until one texel holds their sum,
// then copied. Only texel (x, y) of the target changes.
void Simulator::dotVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                          int x, int y, VarTexel indA, VarTexel indB) {
    PassScope scope(*m_state);
    DrawObject* halv0 = m_targets[kHalv0];
    barrierIfFeedback(halv0, {v0, v1});
    m_state->setTarget(*halv0);
    m_state->useProgram(*m_mulPiksel, false);
    CGparameter* par = m_mulPiksel->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *v0, par[program::kMpV0]);
    m_state->bindInput(GL_TEXTURE1, *v1, par[program::kMpV1]);
    setSize(*m_state, par[program::kMpSize], width, height);
    viewportAndClear(*m_state, width, height);
    drawQuad();

    int w = width;
    int h = height;
    m_state->useProgram(*m_halver, false);
    par = m_halver->m_fragmentParams;
    while (w != 1 || h != 1) {
        const int w1 = w / 2 == 0 ? 1 : w / 2;
        const int h1 = h / 2 == 0 ? 1 : h / 2;
        DrawObject* from = m_targets[kHalv0];
        DrawObject* to = m_targets[kHalv1];
        barrierIfFeedback(to, {from});
        m_state->setTarget(*to);
        m_state->bindInput(GL_TEXTURE0, *from, par[program::kHaV]);
        setSize(*m_state, par[program::kHaForrigeSize], w, h);
        setSize(*m_state, par[program::kHaSize], w1, h1);
        m_state->viewport(0, 0, w1, h1);
        drawQuad();
        exchange(kHalv0, kHalv1);
        w = w1;
        h = h1;
    }

    DrawObject* sum = m_targets[kHalv0];
    DrawObject* var = m_targets[kVar];
    barrierIfFeedback(target, {sum, var});
    m_state->setTarget(*target);
    m_state->useProgram(*m_kopier, false);
    par = m_kopier->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *sum, par[program::kKoV]);
    m_state->bindInput(GL_TEXTURE1, *var, par[program::kKoVar]);
    setSize(*m_state, par[program::kKoSize], 0, 0);
    setVarTexel(*m_state, par[program::kKoIndA], indA);
    setVarTexel(*m_state, par[program::kKoIndB], indB);
    m_state->viewport(x, y, 1, 1);
    drawQuad();
}

// Column 0 of DFDX and then of DFDV from the other columns of each row. The
// line runs through the centres of column 0, where it covers exactly one
// fragment per row.
void Simulator::sumRekke() {
    PassScope scope(*m_state);
    const int blockHeight = 3 * m_width * m_height;
    const float x = -1.0f + 1.0f / kBlockWidth;
    m_state->useProgram(*m_sumRekke, false);
    CGparameter* par = m_sumRekke->m_fragmentParams;
    for (Role role : {kDFDX, kDFDV}) {
        DrawObject* matrix = m_targets[role];
        barrierIfFeedback(matrix, {matrix});
        m_state->bindInput(GL_TEXTURE0, *matrix, par[program::kSrM]);
        setSize(*m_state, par[program::kSrSize], kBlockWidth, blockHeight);
        m_state->viewport(0, 0, kBlockWidth, blockHeight);
        m_state->setTarget(*matrix);
        m_state->identityModelView();
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 0.0f);
        glVertex3f(x, -1.0f, kPassZ);
        glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 1.0f);
        glVertex3f(x, 1.0f, kPassZ);
        glEnd();
        m_state->drew();
    }
}
