// OpenGL hands pixels back bottom row first; the rows are swapped in place so that a frame file
// shows the window upright. One buffer, allocated on the first frame, serves every frame.
#include "lintor/app/frame_capture.h"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>

#include "lintor/app/app_state.h"
#include "lintor/app/bilde.h"

namespace {
constexpr size_t kCaptureRow = size_t(CAPTURE_SIZE) * 3;  // bytes; a multiple of the alignment 4
unsigned char* captureBuffer = nullptr;
}  // namespace

void captureFrame() {
    glFlush();
    if (captureBuffer == nullptr) {
        captureBuffer = new unsigned char[kCaptureRow * CAPTURE_SIZE];
    }
    glReadPixels(0, 0, CAPTURE_SIZE, CAPTURE_SIZE, GL_RGB, GL_UNSIGNED_BYTE, captureBuffer);
    for (int top = 0, bottom = CAPTURE_SIZE - 1; top < bottom; ++top, --bottom) {
        unsigned char* topRow = captureBuffer + size_t(top) * kCaptureRow;
        std::swap_ranges(topRow, topRow + kCaptureRow,
                         captureBuffer + size_t(bottom) * kCaptureRow);
    }

    char name[32];
    std::snprintf(name, sizeof name, "frame_%d.jpeg", frameNumber);
    ++frameNumber;
    Bilde frame;
    frame.data = captureBuffer;
    frame.width = CAPTURE_SIZE;
    frame.height = CAPTURE_SIZE;
    frame.components = 3;
    skrivJpeg(name, CAPTURE_QUALITY, frame);
}
