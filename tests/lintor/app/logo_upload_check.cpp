// Uploads logos whose rows are not a multiple of four bytes, for a run under valgrind: GLU reads
// the pixels outside every sanitizer's sight, so only a memory checker that sees into it tells
// whether it stayed inside the block. Each logo is one colour whose bytes differ, so rows read
// with the wrong alignment also show as texels of another colour. Exits 0 when every texel of
// every level 0 has the logo's colour.
#include <GL/freeglut.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lintor/app/textures.h"
#include "scratch_folder.h"

namespace {

struct Logo {
    int width, height, depth;  // pixels, pixels, bits per pixel in the file
};

// 24-bit rows of 3, 5, 7 and 1 pixels (9, 15, 21, 3 bytes) and 16-bit files, which the reader
// widens to 3 bytes per pixel; a 32-bit logo, always aligned, stands beside them.
const Logo kLogos[] = {{3, 5, 24}, {5, 3, 24}, {7, 9, 24}, {1, 6, 24}, {5, 5, 16}, {3, 3, 32}};

constexpr unsigned char kRed = 200, kGreen = 100, kBlue = 50;
constexpr unsigned kPacked16 = (25u << 10) | (12u << 5) | 6u;  // 5-5-5 bits: 200, 96, 48

std::vector<unsigned char> tga(const Logo& logo) {
    std::vector<unsigned char> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int side : {logo.width, logo.height}) {
        bytes.push_back(static_cast<unsigned char>(side & 0xFF));
        bytes.push_back(static_cast<unsigned char>(side >> 8));
    }
    bytes.push_back(static_cast<unsigned char>(logo.depth));
    bytes.push_back(0);
    for (int p = 0; p < logo.width * logo.height; ++p) {
        if (logo.depth == 16) {
            bytes.insert(bytes.end(), {static_cast<unsigned char>(kPacked16 & 0xFF),
                                       static_cast<unsigned char>(kPacked16 >> 8)});
        } else {
            bytes.insert(bytes.end(), {kBlue, kGreen, kRed});
            if (logo.depth == 32) {
                bytes.push_back(255);
            }
        }
    }
    return bytes;
}

// True when every texel of level 0 of the bound texture has the logo's colour.
bool levelZeroIsTheColour(const Logo& logo) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0) {
        return false;
    }
    std::vector<unsigned char> texels(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    const unsigned char expected[3] = {kRed,
                                       static_cast<unsigned char>(logo.depth == 16 ? 96 : kGreen),
                                       static_cast<unsigned char>(logo.depth == 16 ? 48 : kBlue)};
    for (size_t i = 0; i < texels.size(); ++i) {
        if (texels[i] != expected[i % 3]) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB);
    glutCreateWindow("logo_upload_check");
    ScratchFolder folder;
    int failures = 0;
    for (const Logo& logo : kLogos) {
        const std::string name = folder.write("logo.tga", tga(logo));
        GLuint names[1] = {0};
        lagTgaTekstur(names, name.c_str(), 0);
        const bool uploaded = names[0] != 0 && levelZeroIsTheColour(logo);
        if (!uploaded || glGetError() != GL_NO_ERROR) {
            std::printf("%d x %d at %d bits: level 0 is not the logo's colour\n", logo.width,
                        logo.height, logo.depth);
            ++failures;
        }
        glDeleteTextures(1, names);
    }
    return failures == 0 ? 0 : 1;
}
