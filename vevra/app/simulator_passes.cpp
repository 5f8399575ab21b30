// The passes of the step: each binds one program, hands its inputs to the
// program's samplers on consecutive texture units, sets its values and draws
// one quad (or one line, or one texel) over its target.
//
// A pass that reads a texture attached to the framebuffer it draws into
// first calls glTextureBarrier(). Var coordinates are handed over plus one
// (simulator_pass_helpers.h), so the first copy of a step, before any scalar
// product has set them, copies its source unchanged.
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

// Depth of the quad and of the line; inside the unit cube of the projection.
constexpr float kZ = -0.5f;

void viewportAndClear(PassState& state, int width, int height) {
    state.viewport(0, 0, width, height);
    glClear(kPassClear);
}

}  // namespace

void Simulator::drawQuad() {
    m_state->identityModelView();
    glBegin(GL_QUADS);
    glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, kZ);
    glMultiTexCoord2fARB(GL_TEXTURE0, 1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, kZ);
    glMultiTexCoord2fARB(GL_TEXTURE0, 1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, kZ);
    glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, kZ);
    glEnd();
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

void Simulator::kopierVek(DrawObject* target, DrawObject* source, int width, int height) {
    PassScope scope(*m_state);
    barrierIfFeedback(target, {source});
    m_state->setTarget(*target);
    m_state->useProgram(*m_kopier, false);
    CGparameter* par = m_kopier->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *source, par[program::kKoV]);
    setSize(*m_state, par[program::kKoSize], width, height);
    viewportAndClear(*m_state, width, height);
    drawQuad();
}

void Simulator::filtrer(DrawObject* target, DrawObject* source, Tekstur* S, int width, int height) {
    PassScope scope(*m_state);
    barrierIfFeedback(target, {source});
    m_state->setTarget(*target);
    m_state->useProgram(*m_filter, false);
    CGparameter* par = m_filter->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *source, par[program::kFiV]);
    m_state->bindInput(GL_TEXTURE1, *S, par[program::kFiS]);
    setSize(*m_state, par[program::kFiSize], width, height);
    viewportAndClear(*m_state, width, height);
    drawQuad();
}

void Simulator::scaledVectorPass(CGStruct* vekVek, DrawObject* target, DrawObject* v0,
                                 DrawObject* v1, int width, int height, VarTexel indA,
                                 VarTexel indB) {
    PassScope scope(*m_state);
    DrawObject* var = m_targets[kVar];
    barrierIfFeedback(target, {v0, v1, var});
    m_state->setTarget(*target);
    m_state->useProgram(*vekVek, false);
    CGparameter* par = vekVek->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *v0, par[program::kVvV0]);
    m_state->bindInput(GL_TEXTURE1, *v1, par[program::kVvV1]);
    m_state->bindInput(GL_TEXTURE2, *var, par[program::kVvVar]);
    setSize(*m_state, par[program::kVvSize], width, height);
    setVarTexel(*m_state, par[program::kVvIndA], indA);
    setVarTexel(*m_state, par[program::kVvIndB], indB);
    viewportAndClear(*m_state, width, height);
    drawQuad();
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
    PassScope scope(*m_state);
    barrierIfFeedback(target, {v0, v1});
    m_state->setTarget(*target);
    m_state->useProgram(*m_sumVekVekA, false);
    CGparameter* par = m_sumVekVekA->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *v0, par[program::kVaV0]);
    m_state->bindInput(GL_TEXTURE1, *v1, par[program::kVaV1]);
    setSize(*m_state, par[program::kVaSize], width, height);
    m_state->set1f(par[program::kVaFaktor], faktor);
    viewportAndClear(*m_state, width, height);
    drawQuad();
}

void Simulator::mulIMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S,
                              DrawObject* vector, int width, int height, float faktor) {
    PassScope scope(*m_state);
    barrierIfFeedback(target, {matrix, vector});
    m_state->setTarget(*target);
    m_state->useProgram(*m_mulIMatVekFil, false);
    CGparameter* par = m_mulIMatVekFil->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *matrix, par[program::kImIMat]);
    m_state->bindInput(GL_TEXTURE1, *S, par[program::kImS]);
    m_state->bindInput(GL_TEXTURE2, *vector, par[program::kImVek]);
    setSize(*m_state, par[program::kImSize], width, height);
    m_state->set1f(par[program::kImFaktor], faktor);
    viewportAndClear(*m_state, width, height);
    drawQuad();
}

// Unit 1 stays free: it belonged to a second matrix that no pass passes.
void Simulator::mulSMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S,
                              DrawObject* vector, int width, int height, float faktor) {
    PassScope scope(*m_state);
    barrierIfFeedback(target, {matrix, vector});
    m_state->setTarget(*target);
    m_state->useProgram(*m_mulSMatVekFil, false);
    CGparameter* par = m_mulSMatVekFil->m_fragmentParams;
    m_state->bindInput(GL_TEXTURE0, *matrix, par[program::kSmMatD]);
    m_state->bindInput(GL_TEXTURE2, *S, par[program::kSmS]);
    m_state->bindInput(GL_TEXTURE3, *vector, par[program::kSmVek]);
    setSize(*m_state, par[program::kSmSize], width, height);
    setSize(*m_state, par[program::kSmSizeBIG], kBlockWidth, 3 * width * height);
    m_state->set1f(par[program::kSmFaktor], faktor);
    viewportAndClear(*m_state, width, height);
    drawQuad();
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
        glVertex3f(x, -1.0f, kZ);
        glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 1.0f);
        glVertex3f(x, 1.0f, kZ);
        glEnd();
        m_state->drew();
    }
}
