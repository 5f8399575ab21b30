// Building separable GLSL programs; see glsl_program.h.
#include "vevra/cgrt/glsl_program.h"

#include <vector>

namespace cgrt {
namespace {

// Compiles one shader, links it alone into a separable program, and hands back either the program
// or a log. Each step's status is checked before the next, and on failure the log is read before
// the object holding it is deleted.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    // The extra zero byte keeps the text terminated whatever length the driver reports.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.data();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.data();
}

}  // namespace

GlslBuild buildSeparableProgram(GLenum stage, const std::string& source) {
    GlslBuild result;
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        result.log = "the GLSL compiler failed:\n" + shaderLog(shader);
        glDeleteShader(shader);
        return result;
    }

    const GLuint program = glCreateProgram();
    // Has to precede glLinkProgram(), since the setting takes effect at linking.
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // A shader still attached would only be marked for deletion, so it is detached first.
    glDetachShader(program, shader);
    glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        result.log = "the GLSL linker failed:\n" + programLog(program);
        glDeleteProgram(program);
        return result;
    }
    // The caller now owns the program and must delete it.
    result.program = program;
    return result;
}

}  // namespace cgrt
