// Read-back of render targets and the text dump of a texture.
#include "vevra/gpu/read_back.h"

#include <cstdio>

namespace {

// Length of the buffer for a dump path, in characters.
constexpr int kPathCapacity = 1000;

// Floats per texel in memory.
constexpr int kChannels = 4;

}  // namespace

void lesTekstur(GLuint fbo, GLenum attachment, int width, int height, float* buffer) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glReadBuffer(attachment);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_FLOAT, buffer);
}

void skrivTekstur(const char* fileName, int width, int height, const float* buffer) {
    char path[kPathCapacity];
    bool fits = std::snprintf(path, sizeof path, "%s%s", kDumpFolder, fileName) <
                static_cast<int>(sizeof path);
    std::FILE* file = fits ? std::fopen(path, "w") : nullptr;
    if (!file) {
        std::printf("Klarte ikke \xe5 \xe5pne %s\n", path);
        return;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* texel = buffer + kChannels * (y * width + x);
            std::fprintf(file, "%d(%3.3lf %3.3lf %3.3lf %3.3lf)\t ", x,
                         static_cast<double>(texel[0]), static_cast<double>(texel[1]),
                         static_cast<double>(texel[2]), static_cast<double>(texel[3]));
        }
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}
