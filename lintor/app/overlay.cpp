// Overlay drawing. Texts are bitmap characters at raster positions in the unit square of the
// window, drawn unlit in white; line k sits at 0.95 - 0.03 k of the height, 5 % from the left.
// The frame clock is a steady clock read once during static initialisation, so it counts from
// process start.
#include "lintor/app/overlay.h"

#include <chrono>
#include <cstdio>

#include <GL/freeglut.h>

#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

char fpsText[FPS_TEXT_SIZE] = "";

namespace {

constexpr float TEXT_LEFT = 0.05f;     // fraction of the window width
constexpr float TEXT_TOP = 0.95f;      // fraction of the window height, from the bottom
constexpr float LINE_SPACING = 0.03f;  // fraction of the window height
constexpr long long MS_PER_SECOND = 1000;

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

float frameCount = 0.0f;
int lastSecond = 0;

}  // namespace

long long elapsedMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 processStart)
        .count();
}

void countFrame(long long elapsedMs) {
    frameCount += 1.0f;
    const int second = int(elapsedMs / MS_PER_SECOND);
    if (second - lastSecond >= 1) {
        lastSecond = second;
        std::snprintf(fpsText, sizeof fpsText, "Current Frames Per Second: %d", int(frameCount));
        frameCount = 0.0f;
    }
}

void formatOverlay(OverlayLine (&lines)[OVERLAY_LINE_COUNT]) {
    lines[0].line = 2;
    std::snprintf(lines[0].text, OVERLAY_TEXT_SIZE, "dt         = %1.4lf", dt);
    lines[1].line = 3;
    std::snprintf(lines[1].text, OVERLAY_TEXT_SIZE,
                  "STRETCH KS = %5.2lf     STRETCH_KD = %0.7lf   (A/S D/F)", STRETCH_KS,
                  STRETCH_KD);
    lines[2].line = 4;
    std::snprintf(lines[2].text, OVERLAY_TEXT_SIZE,
                  "BEND_KS    = %5.2lf     BEND_KD    = %0.7lf   (G/H J/K)", BEND_KS, BEND_KD);
    lines[3].line = 5;
    std::snprintf(lines[3].text, OVERLAY_TEXT_SIZE,
                  "SHEAR_KS   = %5.2lf     SHEAR_KD   = %0.7lf   (V/B N/M)", SHEAR_KS, SHEAR_KD);
    lines[4].line = 1;
    std::snprintf(lines[4].text, OVERLAY_TEXT_SIZE, "w          = %1.4lf\t\t(Z/X)", fabric.w);
}

void drawOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    drawFps();
    OverlayLine lines[OVERLAY_LINE_COUNT];
    formatOverlay(lines);
    for (const OverlayLine& line : lines) {
        drawOverlayLine(line.text, line.line);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// Draws text in the unit square with the matrices, the colour state and texturing restored
// afterwards; the caller handles lighting.
void drawBitmapText(const char* text, void* font, float r, float g, float b, float x, float y) {
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Without texturing the bitmap takes the plain colour, not a texel of the cloth image.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);

    glColor3f(r, g, b);
    glRasterPos3f(x, y, 0.0f);
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    }

    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GLenum(matrixMode));
}

}  // namespace

void drawOverlayLine(const char* text, int k) {
    const bool lit = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    if (lit) {
        glDisable(GL_LIGHTING);
    }
    drawBitmapText(text, GLUT_BITMAP_9_BY_15, 1.0f, 1.0f, 1.0f, TEXT_LEFT,
                   TEXT_TOP - LINE_SPACING * float(k));
    if (lit) {
        glEnable(GL_LIGHTING);
    }
}

void drawText(const char* text, void* font, float r, float g, float b, float x, float y) {
    glDisable(GL_LIGHTING);
    drawBitmapText(text, font, r, g, b, x, y);
    glEnable(GL_LIGHTING);
}

void drawFps() {
    countFrame(elapsedMilliseconds());
    drawText(fpsText, GLUT_BITMAP_HELVETICA_10, 1.0f, 1.0f, 1.0f, TEXT_LEFT, TEXT_TOP);
}
