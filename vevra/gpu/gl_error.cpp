// The OpenGL error checkpoint.
#include "vevra/gpu/gl_error.h"

#include <GL/glew.h>

#include <cstdio>

// Reports one pending OpenGL error per call, as glGetError clears only the flag it returns.
void checkGLError(const char* text) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    std::printf("GL-error(%d): %s\n", static_cast<int>(error), text);
    std::fflush(stdout);
    std::getchar();
}
