// PassQuad: the quad that a pass draws over its viewport, its four corners and
// their texture coordinates in a buffer of their own, laid out in a vertex
// array object.
//
// The corners, their order and their coordinates are those the passes drew
// between glBegin and glEnd, so a pass rasterises the same fragments with the
// same coordinates. Drawn from the buffer, a step takes less time than with
// the calls between glBegin and glEnd (docs/performance.md, "The GPU step
// beside its pass floor").
#pragma once

#include <GL/glew.h>

class PassQuad {
  public:
    // The corners at depth z; needs a current GL context. Releases nothing:
    // the buffer lives until the process ends.
    explicit PassQuad(float z);

    GLuint vertexArray() const { return m_vertexArray; }
    // Draws the quad from vertexArray(), which must be bound.
    void draw() const;
    // The same quad at depth z between glBegin and glEnd, as the passes first drew it: the
    // reference that the buffered draw is tested against (bit for bit, in the step's targets).
    static void drawImmediate(float z);

  private:
    GLuint m_vertexArray = 0;
};
