// The quad of the passes; see pass_quad.h.
#include "vevra/gpu/pass_quad.h"

#include <array>
#include <cstdint>

namespace {

// A corner: position (x, y, z), then texture coordinate (s, t).
constexpr int kPositionFloats = 3;
constexpr int kCoordFloats = 2;
// A corner is 3 + 2 = 5 floats, so with 4-byte floats the stride below is 20 bytes from one corner
// to the next.
constexpr int kCornerFloats = kPositionFloats + kCoordFloats;
constexpr GLsizei kCorners = 4;
constexpr GLsizei kStride = kCornerFloats * sizeof(float);  // bytes

}  // namespace

PassQuad::PassQuad(float z) {
    // Counter-clockwise from the lower left, the viewport's corners and the
    // unit square's.
    const std::array<float, kCorners* kCornerFloats> corners = {
        -1.0f, -1.0f, z, 0.0f, 0.0f,  //
        1.0f,  -1.0f, z, 1.0f, 0.0f,  //
        1.0f,  1.0f,  z, 1.0f, 1.0f,  //
        -1.0f, 1.0f,  z, 0.0f, 1.0f,
    };
    // The caller's vertex array is put back at the end, so a quad built during a run leaves the
    // binding that PassState remembers true.
    GLint previous = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    glGenVertexArrays(1, &m_vertexArray);
    // Bound before the client-state and pointer calls below, since the bound vertex array object
    // is what records them.
    glBindVertexArray(m_vertexArray);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset into it: null
    // for the position, 3 * 4 = 12 for the texture coordinate.
    glVertexPointer(kPositionFloats, GL_FLOAT, kStride, nullptr);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(
        kCoordFloats, GL_FLOAT, kStride,
        reinterpret_cast<const void*>(std::uintptr_t{kPositionFloats * sizeof(float)}));
    // The vertex array keeps the buffer through the pointers already set, so unbinding it here
    // does not detach it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(static_cast<GLuint>(previous));
}

void PassQuad::draw() const {
    glDrawArrays(GL_QUADS, 0, kCorners);
}

void PassQuad::drawImmediate(float z) {
    glBegin(GL_QUADS);
    // Each coordinate precedes its vertex, because glVertex3f emits the corner with the coordinate
    // current at that moment.
    glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, z);
    glMultiTexCoord2fARB(GL_TEXTURE0, 1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, z);
    glMultiTexCoord2fARB(GL_TEXTURE0, 1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, z);
    glMultiTexCoord2fARB(GL_TEXTURE0, 0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, z);
    glEnd();
}
