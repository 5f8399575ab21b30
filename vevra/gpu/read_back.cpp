// Read-back of render targets and the text dump of a texture.
#include "vevra/gpu/read_back.h"

#include <cstdio>
#include <string>

#include "vevra/gpu/dump_text.h"
#include "vevra/gpu/whole_file.h"

void lesTekstur(GLuint fbo, GLenum attachment, int width, int height, float* buffer) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glReadBuffer(attachment);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_FLOAT, buffer);
}

void skrivTekstur(const char* fileName, int width, int height, const float* buffer) {
    const std::string path = std::string(kDumpFolder) + fileName;
    std::string text;
    appendDumpText(text, width, height, buffer);
    switch (writeWholeFile(path, text)) {
        case WholeFileResult::kWritten:
            break;
        case WholeFileResult::kOpenFailed:
            std::printf("Klarte ikke \xe5 \xe5pne %s\n", path.c_str());
            break;
        case WholeFileResult::kWriteFailed:
            std::printf("Klarte ikke \xe5 skrive %s\n", path.c_str());
            break;
    }
}
