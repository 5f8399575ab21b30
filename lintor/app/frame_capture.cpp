// OpenGL hands pixels back bottom row first; the rows are swapped in place so that a frame file
// shows the window upright. One buffer, allocated on the first frame, serves every frame.
#include "lintor/app/frame_capture.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <GL/gl.h>

#include "lintor/app/app_state.h"
#include "lintor/app/bilde.h"
#include "lintor/app/temporary_file.h"

namespace {
constexpr size_t kCaptureRow = size_t(kCaptureSize) * 3;  // bytes; a multiple of the alignment 4
constexpr std::string_view kFramePrefix = "frame_";
constexpr std::string_view kFrameSuffix = ".jpeg";
unsigned char* captureBuffer = nullptr;

// "frame_N.jpeg", N decimal: the names captureFrame writes.
bool isFrameName(std::string_view name) {
    if (name.size() <= kFramePrefix.size() + kFrameSuffix.size() ||
        name.substr(0, kFramePrefix.size()) != kFramePrefix ||
        name.substr(name.size() - kFrameSuffix.size()) != kFrameSuffix) {
        return false;
    }
    name.remove_prefix(kFramePrefix.size());
    name.remove_suffix(kFrameSuffix.size());
    return name.find_first_not_of("0123456789") == std::string_view::npos;
}
}  // namespace

void captureFrame() {
    glFlush();
    if (captureBuffer == nullptr) {
        captureBuffer = new unsigned char[kCaptureRow * kCaptureSize];
    }
    glReadPixels(0, 0, kCaptureSize, kCaptureSize, GL_RGB, GL_UNSIGNED_BYTE, captureBuffer);
    for (int top = 0, bottom = kCaptureSize - 1; top < bottom; ++top, --bottom) {
        unsigned char* topRow = captureBuffer + size_t(top) * kCaptureRow;
        std::swap_ranges(topRow, topRow + kCaptureRow,
                         captureBuffer + size_t(bottom) * kCaptureRow);
    }

    // Each capture starts with the leftovers of a killed one: it is the one moment the folder is
    // scanned, as it may hold thousands of frames.
    if (frameNumber == 0) {
        removeLeftoverTemporaries("", isFrameName);
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%d.jpeg", frameNumber);
    ++frameNumber;
    Bilde frame;
    frame.data = captureBuffer;
    frame.width = kCaptureSize;
    frame.height = kCaptureSize;
    frame.components = 3;
    skrivJpeg(name, kCaptureQuality, frame);
}
