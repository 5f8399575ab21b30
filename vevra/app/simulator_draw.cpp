// Drawing the sheet: the positions of the role Pos are read back every frame
// and drawn as 5-pixel points in the simulation's own coordinates, so the
// camera set up by the caller applies to them.
#include <GL/glew.h>

#include "vevra/app/simulator.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"

namespace {

constexpr float kPointSize = 5.0f;  // pixels

}  // namespace

void Simulator::tegn() {
    const int n = m_width * m_height;
    if (m_posBuffer.empty()) {
        m_posBuffer.resize(kFloatsPerTexel * n);
    }
    const DrawObject* pos = m_targets[kPos];
    lesTekstur(pos->m_fbo, pos->m_attachment, m_width, m_height, m_posBuffer.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glPointSize(kPointSize);
    glBegin(GL_POINTS);
    for (int p = 0; p < n; ++p) {
        const float* t = &m_posBuffer[kFloatsPerTexel * p];
        glVertex3f(t[0], t[1], t[2]);
    }
    glEnd();
}
