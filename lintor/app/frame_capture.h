// Frame capture: every frame drawn while capturing is written to "frame_<n>.jpeg".
#pragma once

constexpr int kCaptureSize = 1024;  // pixels along each side of a captured frame
constexpr int kCaptureQuality = 100;

// Reads the 1024 x 1024 pixels at the window's lower-left corner from the frame about to be
// shown and writes them, top row first, as frame_<frameNumber>.jpeg; frameNumber advances.
void captureFrame();
