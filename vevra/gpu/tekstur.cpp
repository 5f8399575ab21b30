// Float rectangle textures. The internal format is the standard four-float
// one; data moves as GL_BGRA / GL_FLOAT, so memory order is blue, green, red,
// alpha.
#include "vevra/gpu/tekstur.h"

#include <cstdio>

// Each texture takes a name from the shared pool, so initTextureNames must have run first; the
// null data passed here makes upload() allocate storage without filling it.
Tekstur::Tekstur(int kind, int width, int height) : Tekstur(kind, nullptr, width, height) {}

Tekstur::Tekstur(int kind, const float* data, int width, int height)
    : m_id(nextTextureName()), m_kind(kind), m_width(width), m_height(height), m_data(data) {
    upload();
}

void Tekstur::upload() {
    std::printf("Binder en tekstur som er %dx%d\n", m_width, m_height);
    // Any other kind has used up a pool name but gets no storage, and bind() skips it too.
    if (m_kind != kFloatTekstur) {
        return;
    }
    std::printf("Binder en FLOAT-tekstur\n");
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_id);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA32F, m_width, m_height, 0, GL_BGRA, GL_FLOAT,
                 m_data);
    // The default filters are linear and would blend neighbouring texels when sampled off-centre.
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void Tekstur::bind() {
    if (m_kind != kFloatTekstur) {
        return;
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_id);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

void Tekstur::bindToUnit(GLenum unit, CGparameter sampler) {
    // Must precede bind(), whose binding and enable affect only the active unit.
    glActiveTextureARB(unit);
    bind();
    if (sampler) {
        cgGLSetTextureParameter(sampler, m_id);
        cgGLEnableTextureParameter(sampler);
    }
}
