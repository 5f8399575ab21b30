// Render targets on framebuffer objects. A DrawObject leaves its framebuffer
// bound after attaching; passes select the bindings they need themselves.
#include "vevra/gpu/draw.h"

#include <cstdio>

// Construction records a texture, framebuffer and attachment and attaches them at once; the other
// methods issue their GL calls straight from those fields. No previous binding is restored, so the
// framebuffer and buffer selections made here stay in force afterwards.
void Draw::setTarget() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fbo);
    glDrawBuffer(m_attachment);
}

void Draw::bindWithSize(GLenum unit, CGparameter* sampler, CGparameter* size) {
    bindTexture(unit, sampler);
    if (!size) {
        return;
    }
    // Sizes come from the texture, not m_width and m_height: 64 x 32 with zero offsets gives (64,
    // 32, 0, 0).
    cgGLSetParameter4f(*size, static_cast<float>(m_tekstur->getWidth()),
                       static_cast<float>(m_tekstur->getHeight()), static_cast<float>(m_x),
                       static_cast<float>(m_y));
}

void Draw::bindTexture(GLenum unit, CGparameter* sampler) {
    m_tekstur->bindToUnit(unit, sampler ? *sampler : nullptr);
}

void Draw::readBack(int x, int y, int width, int height, GLenum format, GLenum type, void* data) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fbo);
    // The read buffer is framebuffer state, so selecting it before the bind would change the
    // previously bound framebuffer instead.
    glReadBuffer(m_attachment);
    glReadPixels(x + m_x, y + m_y, width, height, format, type, data);
}

DrawObject::DrawObject(Tekstur* tekstur, GLuint fbo, GLenum attachment) {
    m_width = tekstur->getWidth();
    m_height = tekstur->getHeight();
    m_y = 0;
    m_x = 0;
    m_tekstur = tekstur;
    m_fbo = fbo;
    m_attachment = attachment;
    attach();
}

DrawObject::~DrawObject() = default;

void DrawObject::attach() {
    std::printf("Oppretter Draw\n");
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fbo);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, m_attachment, GL_TEXTURE_RECTANGLE_ARB,
                              m_tekstur->getId(), 0);
}
