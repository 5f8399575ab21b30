// Overlay drawing. Texts are bitmap characters at raster positions in the unit square of the
// window, drawn unlit in white; line k sits at 0.95 - 0.03 k of the height, 5 % from the left.
// The frame clock is a steady clock read once during static initialisation, so it counts from
// process start.
#include "lintor/app/overlay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <GL/freeglut.h>

#include "lintor/app/app_state.h"
#include "lintor/app/sheet_watch.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/tunables.h"

char fpsText[kFpsTextSize] = "";

namespace {

constexpr float kTextLeft = 0.05f;     // fraction of the window width
constexpr float kTextTop = 0.95f;      // fraction of the window height, from the bottom
constexpr float kLineSpacing = 0.03f;  // fraction of the window height
constexpr long long kMsPerSecond = 1000;

constexpr int kInfoLine = 6;     // overlay line of the step, time and grade, below the tunables
constexpr int kSolveLine = 7;    // overlay line of the solve, below the info line
constexpr int kLabelWidth = 10;  // characters: names are padded to the longest, "STRETCH KS"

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
    const int second = int(elapsedMs / kMsPerSecond);
    if (second - lastSecond >= 1) {
        lastSecond = second;
        std::snprintf(fpsText, sizeof fpsText, "Current Frames Per Second: %d", int(frameCount));
        frameCount = 0.0f;
    }
}

namespace {

// Appends printf-formatted text to the line, cut at its buffer's end.
void append(OverlayLine& line, size_t& used, const char* format, ...) {
    if (used + 1 >= sizeof line.text) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    const int written =
        std::vsnprintf(line.text + used, sizeof line.text - used, format, arguments);
    va_end(arguments);
    if (written > 0) {
        used = std::min(used + size_t(written), sizeof line.text - 1);
    }
}

void appendValue(OverlayLine& line, size_t& used, const char* label, const char* format,
                 double value) {
    append(line, used, "%-*s = ", kLabelWidth, label);
    append(line, used, format, value);
}

// The tunables of one overlay line, each "label = value", then the keys of those that have
// them as "(UP/DOWN ...)".
void formatTunables(OverlayLine& line) {
    size_t used = 0;
    line.text[0] = '\0';
    for (size_t i = 0; i < kTunableCount; ++i) {
        const Tunable& tunable = kTunables[i];
        if (tunable.overlayLine == line.line) {
            appendValue(line, used, tunable.label, tunable.format, *tunable.value);
        }
    }
    bool keyed = false;
    for (size_t i = 0; i < kTunableCount; ++i) {
        const Tunable& tunable = kTunables[i];
        if (tunable.overlayLine == line.line && tunable.up != kNoKey) {
            append(line, used, "%s%c/%c", keyed ? " " : "(", std::toupper(tunable.up),
                   std::toupper(tunable.down));
            keyed = true;
        }
    }
    if (keyed) {
        append(line, used, ")");
    }
}

bool lineTaken(const OverlayLine (&lines)[kOverlayLineCount], int count, int line) {
    for (int i = 0; i < count; ++i) {
        if (lines[i].line == line) {
            return true;
        }
    }
    return false;
}

}  // namespace

void formatOverlay(OverlayLine (&lines)[kOverlayLineCount]) {
    int count = 0;
    for (size_t i = 0; i < kTunableCount && count < kOverlayLineCount; ++i) {
        if (!lineTaken(lines, count, kTunables[i].overlayLine)) {
            lines[count].line = kTunables[i].overlayLine;
            formatTunables(lines[count]);
            ++count;
        }
    }
}

void formatInfoLine(OverlayLine& line) {
    line.line = kInfoLine;
    size_t used = 0;
    line.text[0] = '\0';
    append(line, used, "%-*s = %-5d    %-*s = %.2f s   %-*s = ", kLabelWidth, "step",
           fabric.stepCount, kLabelWidth, "time", fabric.time, kLabelWidth, "grade");
    if (watchedGrade() == Grade::Diverged) {
        append(line, used, "diverged at step %d", watchedDivergedAt());
    } else if (watchedSteps() == 0) {
        append(line, used, "-");
    } else {
        append(line, used, "%s", gradeName(watchedGrade()));
    }
}

void formatSolveLine(OverlayLine& line) {
    line.line = kSolveLine;
    size_t used = 0;
    line.text[0] = '\0';
    if (fabric.stepCount == 0) {
        append(line, used, "%-*s = -        %-*s = -", kLabelWidth, "sweeps", kLabelWidth,
               "residual");
    } else if (!std::isfinite(lastSolve.residual)) {
        // Not a number, or infinite: the sheet has diverged, which says more than "nan".
        append(line, used, "%-*s = %-5d    %-*s = diverged", kLabelWidth, "sweeps",
               lastSolve.sweeps, kLabelWidth, "residual");
    } else {
        append(line, used, "%-*s = %-5d    %-*s = %.2e", kLabelWidth, "sweeps", lastSolve.sweeps,
               kLabelWidth, "residual", lastSolve.residual);
    }
    const SolveSettings& settings = solveOptions.settings;
    if (settings.tolerance > 0.0) {
        if (fabric.stepCount > 0 && !lastSolve.reachedTolerance) {
            append(line, used, "   (tolerance %g not reached in %d)", settings.tolerance,
                   settings.maxSweeps);
        } else {
            append(line, used, "   (tolerance %g, at most %d)", settings.tolerance,
                   settings.maxSweeps);
        }
    } else {
        // The count the next step does: an effort key changes it before a step shows it.
        append(line, used, "   (%d a step)", settings.sweeps);
    }
    if (settings.strainBand > 0.0) {
        append(line, used, "   strain limit %g", settings.strainBand);
    }
}

void drawOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    drawFps();
    OverlayLine lines[kOverlayLineCount];
    formatOverlay(lines);
    for (const OverlayLine& line : lines) {
        drawOverlayLine(line.text, line.line);
    }
    if (solveOptions.given() || infoLineAsked) {
        OverlayLine info;
        formatInfoLine(info);
        drawOverlayLine(info.text, info.line);
    }
    if (solveOptions.given()) {
        OverlayLine solve;
        formatSolveLine(solve);
        drawOverlayLine(solve.text, solve.line);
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
    drawBitmapText(text, GLUT_BITMAP_9_BY_15, 1.0f, 1.0f, 1.0f, kTextLeft,
                   kTextTop - kLineSpacing * float(k));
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
    drawText(fpsText, GLUT_BITMAP_HELVETICA_10, 1.0f, 1.0f, 1.0f, kTextLeft, kTextTop);
}
