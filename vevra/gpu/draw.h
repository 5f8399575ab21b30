// Draw and DrawObject: a render target, that is, a Tekstur on one colour
// attachment of one framebuffer object, with what a pass needs of it: make it
// the destination, bind it as the input of a later pass, read it back.
//
// Several DrawObjects may share one framebuffer, each on its own attachment,
// so a pass switches destination by selecting a draw buffer. The passes call
// the operations through Draw; the fields are public because the simulator
// hands a target's framebuffer and attachment to the read-back.
#pragma once

#include <GL/glew.h>

#include "vevra/cgrt/cg_runtime.h"
#include "vevra/gpu/tekstur.h"

class Draw {
  public:
    // The step's passes bind through PassState; these stay for other callers.
    // Binds the framebuffer and selects this attachment as the draw buffer.
    virtual void setTarget();
    // bindTexture, then *size = (texture width, texture height, m_x, m_y).
    virtual void bindWithSize(GLenum unit, CGparameter* sampler, CGparameter* size);
    // Binds the texture on unit (GL_TEXTURE0 + k) as input; *sampler may be
    // null, which binds the texture without handing it to a program.
    virtual void bindTexture(GLenum unit, CGparameter* sampler);
    // glReadPixels of the given rectangle, offset by (m_x, m_y), from this
    // attachment.
    virtual void readBack(int x, int y, int width, int height, GLenum format, GLenum type,
                          void* data);

    int m_x;
    int m_y;
    int m_width;
    int m_height;
    Tekstur* m_tekstur;
    GLuint m_fbo;
    GLenum m_attachment;

  protected:
    Draw() = default;
};

class DrawObject : public Draw {
  public:
    // Attaches tekstur (not owned) to attachment of fbo; fbo stays bound.
    DrawObject(Tekstur* tekstur, GLuint fbo, GLenum attachment);
    // Releases nothing: texture and framebuffer live until the process ends.
    virtual ~DrawObject();

    void attach();
};
