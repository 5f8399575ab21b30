// The two textures of the program: the cloth image from a JPEG file and the logo from a TGA
// file. Both are made once at start-up with a current OpenGL context.
#pragma once

#include <GL/gl.h>

// Stored name of the cloth image, relative to the working directory.
extern const char* const kClothImage;

// Makes a mipmapped texture from a TGA file into names[index]; does nothing when fileName is
// null or the file cannot be read.
void lagTgaTekstur(GLuint names[], const char* fileName, int index);

// Makes clothTexture from the cloth image, whose pixels stay in clothPixels. An image that is
// missing, or that OpenGL cannot take unchanged (not 3-component, or rows that do not fit the
// unpack alignment), leaves the texture empty so the cloth is drawn without an image.
void lagTekstur();

// True when an RGB image of this shape can be uploaded unchanged: 3 components, positive sizes
// and a row length that is a multiple of OpenGL's default unpack alignment.
bool uploadableImage(int components, int width, int height);
