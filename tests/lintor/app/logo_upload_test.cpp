// Logos whose rows are not a multiple of four bytes, uploaded on the hidden GL window; ctest runs
// this binary under valgrind, since GLU reads the pixels outside every sanitizer's sight and only
// a memory checker that sees into it tells whether it stayed inside the block. Each logo is one
// colour whose bytes differ, so rows read with the wrong alignment also show here, as texels of
// another colour.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hidden_gl_window.h"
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

// Level 0 of the bound texture, as R, G, B bytes.
std::vector<unsigned char> levelZero() {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> texels(size_t(width > 0 ? width : 0) *
                                      size_t(height > 0 ? height : 0) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

class LogoUploadTest : public testing::TestWithParam<Logo> {};

TEST_P(LogoUploadTest, EveryTexelHasTheLogosColour) {
    const Logo& logo = GetParam();
    openHiddenGlWindow();
    ScratchFolder folder;
    GLuint names[1] = {0};
    lagTgaTekstur(names, folder.write("logo.tga", tga(logo)).c_str(), 0);
    ASSERT_NE(names[0], 0u);

    const std::vector<unsigned char> texels = levelZero();
    ASSERT_FALSE(texels.empty());
    const bool wide = logo.depth == 16;  // 5 bits a channel, widened by 8
    const unsigned char colour[3] = {kRed, static_cast<unsigned char>(wide ? 96 : kGreen),
                                     static_cast<unsigned char>(wide ? 48 : kBlue)};
    size_t wrong = 0;
    for (size_t i = 0; i < texels.size(); ++i) {
        wrong += texels[i] != colour[i % 3];
    }
    EXPECT_EQ(wrong, 0u) << "of " << texels.size() << " bytes";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, names);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogoUploadTest, testing::ValuesIn(kLogos), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           std::to_string(info.param.depth) + "bit";
});

}  // namespace
