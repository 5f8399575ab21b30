// Texture creation. The cloth pixels are kept after the upload in clothPixels (the block lives
// as long as the program), the logo pixels are released once the mipmaps are built. The cloth
// image is taken only when its rows fit the default unpack alignment. The logo may have any
// width, so it goes to GLU with rows packed tightly and an unpack alignment of one byte, and at
// power-of-two sizes: GLU's own scaling of other sizes rounds its box filter past the last row
// (a 1 x 6 logo of 24 bits is read beyond its end even at alignment one), while halving a
// power-of-two image reads exactly inside it. No drawing uses the logo, so taking the nearest
// pixel serves for that scaling.
#include "lintor/app/textures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GL/glu.h>

#include "lintor/app/app_state.h"
#include "lintor/app/bilde.h"
#include "lintor/app/installed_data.h"
#include "lintor/app/system_path.h"
#include "lintor/app/tga_bilde.h"

const char* const kClothImage = "teksturer\\img062.jpg";

namespace {
constexpr int kDefaultUnpackAlignment = 4;  // OpenGL's default GL_UNPACK_ALIGNMENT, in bytes
constexpr int kTightRows = 1;  // GL_UNPACK_ALIGNMENT for rows packed without padding, in bytes
constexpr int kRgbComponents = 3;
}  // namespace

namespace {

// The power of two nearest to n (n > 0), halfway cases upwards.
int nearestPowerOfTwo(int n) {
    int lower = 1;
    while (lower * 2 <= n) {
        lower *= 2;
    }
    return n - lower < lower * 2 - n ? lower : lower * 2;
}

// The image scaled to width x height by taking the nearest pixel, rows packed tightly.
std::vector<unsigned char> resampled(const TgaBilde& image, int width, int height) {
    const size_t channels = size_t(image.channels);
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * channels);
    unsigned char* target = pixels.data();
    for (int y = 0; y < height; ++y) {
        const size_t sourceRow = size_t(y) * size_t(image.height) / size_t(height);
        for (int x = 0; x < width; ++x) {
            const size_t sourceColumn = size_t(x) * size_t(image.width) / size_t(width);
            const unsigned char* source =
                image.data + (sourceRow * size_t(image.width) + sourceColumn) * channels;
            target = std::copy(source, source + channels, target);
        }
    }
    return pixels;
}

}  // namespace

bool uploadableImage(int components, int width, int height) {
    return components == kRgbComponents && width > 0 && height > 0 &&
           (width * kRgbComponents) % kDefaultUnpackAlignment == 0;
}

void lagTgaTekstur(GLuint names[], const char* fileName, int index) {
    if (fileName == nullptr) {
        return;
    }
    // The installed copy is looked for before the read, so that a file it stands in for is not
    // first reported as unreadable.
    const std::string copy = installedCopyOfMissing(fileName);
    std::unique_ptr<TgaBilde> image = lesTga(copy.empty() ? fileName : copy.c_str());
    if (!image) {
        return;
    }
    const int channels = image->channels;
    const int width = nearestPowerOfTwo(image->width);
    const int height = nearestPowerOfTwo(image->height);
    const std::vector<unsigned char> pixels = resampled(*image, width, height);
    image.reset();

    glGenTextures(1, &names[index]);
    glBindTexture(GL_TEXTURE_2D, names[index]);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, kTightRows);
    gluBuild2DMipmaps(GL_TEXTURE_2D, channels, width, height, channels == 4 ? GL_RGBA : GL_RGB,
                      GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void lagTekstur() {
    std::string path = systemPath(kClothImage);
    const std::string copy = installedCopyOfMissing(path);
    if (!copy.empty()) {
        path = copy;
    }
    Bilde image = lesJpeg(path.c_str());
    if (image.data != nullptr && !uploadableImage(image.components, image.width, image.height)) {
        std::printf("Kan ikke bruke %s som tekstur: %d x %d med %d komponenter\n", path.c_str(),
                    image.width, image.height, image.components);
        std::free(image.data);
        image = Bilde{};
    }
    glGenTextures(1, &clothTexture);
    glBindTexture(GL_TEXTURE_2D, clothTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, kRgbComponents, image.width, image.height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, image.data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    clothPixels = image.data;
}
