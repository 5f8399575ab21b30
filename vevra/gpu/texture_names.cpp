// The texture-name pool. The array is allocated before main runs so that the
// pool exists as soon as the program does; the names themselves can only be
// generated once an OpenGL context exists (initTextureNames).
#include "vevra/gpu/texture_names.h"

#include <algorithm>

GLuint* g_textureNames = new GLuint[kInitialTextureNameCapacity];
int g_textureNameCapacity = kInitialTextureNameCapacity;
int g_textureNameCursor = 0;

void initTextureNames() {
    glGenTextures(g_textureNameCapacity, g_textureNames);
}

GLuint nextTextureName() {
    if (g_textureNameCursor == g_textureNameCapacity) {
        growTextureNames();
    }
    return g_textureNames[g_textureNameCursor++];
}

void growTextureNames() {
    GLuint* grown = new GLuint[2 * g_textureNameCapacity];
    std::copy(g_textureNames, g_textureNames + g_textureNameCapacity, grown);
    glGenTextures(g_textureNameCapacity, g_textureNames);
    std::copy(g_textureNames, g_textureNames + g_textureNameCapacity,
              grown + g_textureNameCapacity);
    delete[] g_textureNames;
    g_textureNames = grown;
    g_textureNameCapacity *= 2;
}
