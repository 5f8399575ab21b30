// The text overlay in the upper-left corner: the frame rate, then the tuned values with the
// keys that change them, and with the command line's asking the info line (step, time, grade)
// and the solve line. Formatting and frame counting are separate from the drawing so they can
// be checked without a window.
#pragma once

#include "lintor/physics/tunables.h"

constexpr int kOverlayTextSize = 1000;  // characters per overlay text buffer
constexpr int kFpsTextSize = 50;        // characters of the frame-rate text

struct OverlayLine {
    int line;  // overlay line number k, counted from the frame-rate text at the top
    char text[kOverlayTextSize];
};
// The overlay lines that the tunables' rows name.
constexpr int kOverlayLineCount = tunableOverlayLineCount();

// The value texts with the current values: one per overlay line of the tunables' rows
// (kTunables), in the order the rows first name that line.
void formatOverlay(OverlayLine (&lines)[kOverlayLineCount]);

// The info line, drawn below the value texts while a solve option or --info was given: the
// step and the simulated time since the last reset, and the grade so far (sheet_watch.h), "-"
// until a step has been graded.
void formatInfoLine(OverlayLine& line);

// The solve's line, drawn below the info line while a solve option was given: the sweeps and
// the relative residual of the last step (since the last reset, "-" before it; "diverged" when
// the residual is not finite); the tolerance with its cap, or that the cap ran out before it,
// or the sweeps of the next step; and the strain limit's band when it is on.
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
