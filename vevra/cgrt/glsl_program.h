// Building one GLSL shader into a separable program object of one stage, so
// that vertex and fragment programs can be combined freely in a program
// pipeline, and a stage left empty runs the fixed-function pipeline.
#pragma once

#include <GL/glew.h>

#include <string>

namespace cgrt {

struct GlslBuild {
    GLuint program = 0;  // 0 when compiling or linking failed
    std::string log;     // the compiler's or linker's log on failure, as it wrote it
};

// `stage` is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. Needs a current context.
GlslBuild buildSeparableProgram(GLenum stage, const std::string& source);

}  // namespace cgrt
