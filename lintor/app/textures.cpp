// Texture creation. The cloth pixels are kept after the upload in clothPixels (the block lives
// as long as the program), the logo pixels are released once the mipmaps are built.
#include "lintor/app/textures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <GL/glu.h>

#include "lintor/app/app_state.h"
#include "lintor/app/bilde.h"
#include "lintor/app/system_path.h"
#include "lintor/app/tga_bilde.h"

const char* const CLOTH_IMAGE = "teksturer\\img062.jpg";

namespace {
constexpr int UNPACK_ALIGNMENT = 4;  // OpenGL's default GL_UNPACK_ALIGNMENT, in bytes
constexpr int RGB_COMPONENTS = 3;
}  // namespace

bool uploadableImage(int components, int width, int height) {
    return components == RGB_COMPONENTS && width > 0 && height > 0 &&
           (width * RGB_COMPONENTS) % UNPACK_ALIGNMENT == 0;
}

void lagTgaTekstur(GLuint names[], const char* fileName, int index) {
    if (fileName == nullptr) {
        return;
    }
    std::unique_ptr<TgaBilde> image = lesTga(fileName);
    if (!image) {
        return;
    }
    glGenTextures(1, &names[index]);
    glBindTexture(GL_TEXTURE_2D, names[index]);
    gluBuild2DMipmaps(GL_TEXTURE_2D, image->channels, image->width, image->height,
                      image->channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void lagTekstur() {
    const std::string path = systemPath(CLOTH_IMAGE);
    Bilde image = lesJpeg(path.c_str());
    if (image.data != nullptr && !uploadableImage(image.components, image.width, image.height)) {
        std::printf("Kan ikke bruke %s som tekstur: %d x %d med %d komponenter\n", path.c_str(),
                    image.width, image.height, image.components);
        std::free(image.data);
        image = Bilde{};
    }
    glGenTextures(1, &clothTexture);
    glBindTexture(GL_TEXTURE_2D, clothTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, RGB_COMPONENTS, image.width, image.height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, image.data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    clothPixels = image.data;
}
