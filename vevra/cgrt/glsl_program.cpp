// Building separable GLSL programs; see glsl_program.h.
#include "vevra/cgrt/glsl_program.h"

#include <vector>

namespace cgrt {
namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Mesa's messages begin "0:LINE(COLUMN): ". The column counts in the GLSL
// text, not in the program file, so only the line is kept: "line LINE: ".
std::string withSourceLines(const std::string& log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(start, end - start);
        start = end;
        size_t i = 0;
        while (i < line.size() && isDigit(line[i])) {
            ++i;
        }
        const size_t lineStart = i + 1;
        size_t j = lineStart;
        while (j < line.size() && isDigit(line[j])) {
            ++j;
        }
        const size_t close = line.find("): ", j);
        if (i > 0 && i < line.size() && line[i] == ':' && j > lineStart && j < line.size() &&
            line[j] == '(' && close != std::string::npos) {
            out += "line " + line.substr(lineStart, j - lineStart) + ": " + line.substr(close + 3);
        } else {
            out += line;
        }
    }
    return out;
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
        result.log = "the GLSL compiler failed:\n" + withSourceLines(shaderLog(shader));
        glDeleteShader(shader);
        return result;
    }

    const GLuint program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDetachShader(program, shader);
    glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        result.log = "the GLSL linker failed:\n" + programLog(program);
        glDeleteProgram(program);
        return result;
    }
    result.program = program;
    return result;
}

}  // namespace cgrt
