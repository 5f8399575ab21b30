// The OpenGL error checkpoint.
#include "vevra/gpu/gl_error.h"

#include <GL/glew.h>

#include <cstdio>
#include <new>

void checkGLError(const char* text) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    std::printf("GL-error(%d): %s\n", static_cast<int>(error), text);
    std::fflush(stdout);
    std::getchar();
    // The driver did not get the memory for what was asked (a texture, mostly): the program
    // cannot go on without it, and ends as on any failed allocation.
    if (error == GL_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
}
