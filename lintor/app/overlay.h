// The text overlay in the upper-left corner: the frame rate, then the tuned values with the
// keys that change them. Formatting and frame counting are separate from the drawing so they
// can be checked without a window.
#pragma once

constexpr int kOverlayTextSize = 1000;  // characters per overlay text buffer
constexpr int kFpsTextSize = 50;        // characters of the frame-rate text

struct OverlayLine {
    int line;  // overlay line number k, counted from the frame-rate text at the top
    char text[kOverlayTextSize];
};
constexpr int kOverlayLineCount = 5;

// The five value texts in drawing order: the step size dt, then one text per overlay line of
// kTuningKeys in the order the table first names that line, with the current values.
void formatOverlay(OverlayLine (&lines)[kOverlayLineCount]);

// The solve's line, drawn below the value texts while a solve option was given: the sweeps and
// the relative residual of the last step (since the last reset, "-" before it), and the
// tolerance with its cap, or that the cap ran out before it.
void formatSolveLine(OverlayLine& line);

// The frame-rate text ("" until the first second has passed).
extern char fpsText[kFpsTextSize];
// Counts one frame at `elapsedMs` milliseconds since process start and renews fpsText when
// the whole-second count has moved on since the last renewal.
void countFrame(long long elapsedMs);
// Milliseconds since the process started.
long long elapsedMilliseconds();

void drawOverlay();
void drawOverlayLine(const char* text, int k);
void drawText(const char* text, void* font, float r, float g, float b, float x, float y);
void drawFps();
