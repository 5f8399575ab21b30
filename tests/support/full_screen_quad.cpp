/*
 * Draws one immediate-mode quad and restores nothing: the viewport, both identity matrices and the
 * modelview matrix mode stay set for the caller.
 */
#include "full_screen_quad.h"

#include <GL/glew.h>

void drawFullScreenQuad(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    // glVertex2f takes the current texture coordinate, so each coordinate must be set before its
    // corner.
    glMultiTexCoord2fARB(GL_TEXTURE0, 0, 0);
    glVertex2f(-1, -1);
    glMultiTexCoord2fARB(GL_TEXTURE0, 1, 0);
    glVertex2f(1, -1);
    glMultiTexCoord2fARB(GL_TEXTURE0, 1, 1);
    glVertex2f(1, 1);
    glMultiTexCoord2fARB(GL_TEXTURE0, 0, 1);
    glVertex2f(-1, 1);
    glEnd();
}
