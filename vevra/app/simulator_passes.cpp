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
#include "vevra/gpu/tekstur.h"

namespace {

constexpr GLbitfield kClearBits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
// Depth of the quad and of the line; inside the unit cube of the projection.
constexpr float kZ = -0.5f;

void viewportOgClear(int width, int height) {
    glViewport(0, 0, width, height);
    glClear(kClearBits);
}

}  // namespace

void Simulator::drawQuad() {
    glLoadIdentity();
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
}

// Runs in the viewport that the preceding pass left: the caller's W x H.
void Simulator::genererP(DrawObject* targetP, DrawObject* targetP1, DrawObject* matrix, int width,
                         int height) {
    for (auto [target, gen] : {std::pair{targetP, m_genP}, std::pair{targetP1, m_genP1}}) {
        barriereHvisFeedback(target, {matrix});
        target->setTarget();
        gen->bindFragment();
        CGparameter* par = gen->m_fragmentParams;
        matrix->bindTexture(GL_TEXTURE0, &par[program::kGpA]);
        settSize(par[program::kGpSize], width, height);
        drawQuad();
        gen->disableFragment();
    }
}

void Simulator::kopierVek(DrawObject* target, DrawObject* source, int width, int height) {
    barriereHvisFeedback(target, {source});
    target->setTarget();
    m_kopier->bindFragment();
    CGparameter* par = m_kopier->m_fragmentParams;
    source->bindTexture(GL_TEXTURE0, &par[program::kKoV]);
    settSize(par[program::kKoSize], width, height);
    viewportOgClear(width, height);
    drawQuad();
    m_kopier->disableFragment();
}

void Simulator::filtrer(DrawObject* target, DrawObject* source, Tekstur* S, int width, int height) {
    barriereHvisFeedback(target, {source});
    target->setTarget();
    m_filter->bindFragment();
    CGparameter* par = m_filter->m_fragmentParams;
    source->bindTexture(GL_TEXTURE0, &par[program::kFiV]);
    S->bindToUnit(GL_TEXTURE1, par[program::kFiS]);
    settSize(par[program::kFiSize], width, height);
    viewportOgClear(width, height);
    drawQuad();
    m_filter->disableFragment();
}

void Simulator::vekVekMedFaktor(CGStruct* vekVek, DrawObject* target, DrawObject* v0,
                                DrawObject* v1, int width, int height, Indeks indA, Indeks indB) {
    DrawObject* var = m_targets[kVar];
    barriereHvisFeedback(target, {v0, v1, var});
    target->setTarget();
    vekVek->bindFragment();
    CGparameter* par = vekVek->m_fragmentParams;
    v0->bindTexture(GL_TEXTURE0, &par[program::kVvV0]);
    v1->bindTexture(GL_TEXTURE1, &par[program::kVvV1]);
    var->bindTexture(GL_TEXTURE2, &par[program::kVvVar]);
    settSize(par[program::kVvSize], width, height);
    settIndeks(par[program::kVvIndA], indA);
    settIndeks(par[program::kVvIndB], indB);
    viewportOgClear(width, height);
    drawQuad();
    vekVek->disableFragment();
}

void Simulator::sumVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                          Indeks indA, Indeks indB) {
    vekVekMedFaktor(m_sumVekVek, target, v0, v1, width, height, indA, indB);
}

void Simulator::minusVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width,
                            int height, Indeks indA, Indeks indB) {
    vekVekMedFaktor(m_minusVekVek, target, v0, v1, width, height, indA, indB);
}

void Simulator::sumVekVekA(DrawObject* target, DrawObject* v0, DrawObject* v1, int width,
                           int height, float faktor) {
    barriereHvisFeedback(target, {v0, v1});
    target->setTarget();
    m_sumVekVekA->bindFragment();
    CGparameter* par = m_sumVekVekA->m_fragmentParams;
    v0->bindTexture(GL_TEXTURE0, &par[program::kVaV0]);
    v1->bindTexture(GL_TEXTURE1, &par[program::kVaV1]);
    settSize(par[program::kVaSize], width, height);
    cgGLSetParameter1f(par[program::kVaFaktor], faktor);
    viewportOgClear(width, height);
    drawQuad();
    m_sumVekVekA->disableFragment();
}

void Simulator::mulIMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S,
                              DrawObject* vector, int width, int height, float faktor) {
    barriereHvisFeedback(target, {matrix, vector});
    target->setTarget();
    m_mulIMatVekFil->bindFragment();
    CGparameter* par = m_mulIMatVekFil->m_fragmentParams;
    matrix->bindTexture(GL_TEXTURE0, &par[program::kImIMat]);
    S->bindToUnit(GL_TEXTURE1, par[program::kImS]);
    vector->bindTexture(GL_TEXTURE2, &par[program::kImVek]);
    settSize(par[program::kImSize], width, height);
    cgGLSetParameter1f(par[program::kImFaktor], faktor);
    viewportOgClear(width, height);
    drawQuad();
    m_mulIMatVekFil->disableFragment();
}

// Unit 1 stays free: it belonged to a second matrix that no pass passes.
void Simulator::mulSMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S,
                              DrawObject* vector, int width, int height, float faktor) {
    barriereHvisFeedback(target, {matrix, vector});
    target->setTarget();
    m_mulSMatVekFil->bindFragment();
    CGparameter* par = m_mulSMatVekFil->m_fragmentParams;
    matrix->bindTexture(GL_TEXTURE0, &par[program::kSmMatD]);
    S->bindToUnit(GL_TEXTURE2, par[program::kSmS]);
    vector->bindTexture(GL_TEXTURE3, &par[program::kSmVek]);
    settSize(par[program::kSmSize], width, height);
    settSize(par[program::kSmSizeBIG], kBlokkBredde, 3 * width * height);
    cgGLSetParameter1f(par[program::kSmFaktor], faktor);
    viewportOgClear(width, height);
    drawQuad();
    m_mulSMatVekFil->disableFragment();
}

// The scalar product v0 . v1 times the factor indA / indB, into texel (x, y)
// of target: per-particle products, halved until one texel holds their sum,
// then copied. Only texel (x, y) of the target changes.
void Simulator::dotVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                          int x, int y, Indeks indA, Indeks indB) {
    DrawObject* halv0 = m_targets[kHalv0];
    barriereHvisFeedback(halv0, {v0, v1});
    halv0->setTarget();
    m_mulPiksel->bindFragment();
    CGparameter* par = m_mulPiksel->m_fragmentParams;
    v0->bindTexture(GL_TEXTURE0, &par[program::kMpV0]);
    v1->bindTexture(GL_TEXTURE1, &par[program::kMpV1]);
    settSize(par[program::kMpSize], width, height);
    viewportOgClear(width, height);
    drawQuad();
    m_mulPiksel->disableFragment();

    int w = width;
    int h = height;
    m_halver->bindFragment();
    par = m_halver->m_fragmentParams;
    while (w != 1 || h != 1) {
        const int w1 = w / 2 == 0 ? 1 : w / 2;
        const int h1 = h / 2 == 0 ? 1 : h / 2;
        DrawObject* fra = m_targets[kHalv0];
        DrawObject* til = m_targets[kHalv1];
        barriereHvisFeedback(til, {fra});
        til->setTarget();
        fra->bindTexture(GL_TEXTURE0, &par[program::kHaV]);
        settSize(par[program::kHaForrigeSize], w, h);
        settSize(par[program::kHaSize], w1, h1);
        glViewport(0, 0, w1, h1);
        drawQuad();
        bytt(kHalv0, kHalv1);
        w = w1;
        h = h1;
    }
    m_halver->disableFragment();

    DrawObject* sum = m_targets[kHalv0];
    DrawObject* var = m_targets[kVar];
    barriereHvisFeedback(target, {sum, var});
    target->setTarget();
    m_kopier->bindFragment();
    par = m_kopier->m_fragmentParams;
    sum->bindTexture(GL_TEXTURE0, &par[program::kKoV]);
    var->bindTexture(GL_TEXTURE1, &par[program::kKoVar]);
    settSize(par[program::kKoSize], 0, 0);
    settIndeks(par[program::kKoIndA], indA);
    settIndeks(par[program::kKoIndB], indB);
    glViewport(x, y, 1, 1);
    drawQuad();
    m_kopier->disableFragment();
}

// Column 0 of DFDX and then of DFDV from the other columns of each row. The
// line runs through the centres of column 0, where it covers exactly one
// fragment per row.
void Simulator::sumRekke() {
    const int blokkHoeyde = 3 * m_width * m_height;
    const float x = -1.0f + 1.0f / kBlokkBredde;
    m_sumRekke->bindFragment();
    CGparameter* par = m_sumRekke->m_fragmentParams;
    for (Rolle rolle : {kDFDX, kDFDV}) {
        DrawObject* matrise = m_targets[rolle];
        barriereHvisFeedback(matrise, {matrise});
        matrise->bindTexture(GL_TEXTURE0, &par[program::kSrM]);
        settSize(par[program::kSrSize], kBlokkBredde, blokkHoeyde);
        glViewport(0, 0, kBlokkBredde, blokkHoeyde);
        matrise->setTarget();
        glLoadIdentity();
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 0.0f);
        glVertex3f(x, -1.0f, kZ);
        glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 1.0f);
        glVertex3f(x, 1.0f, kZ);
        glEnd();
    }
    m_sumRekke->disableFragment();
}
