// vevra_glsl_programs FOLDER: writes the GLSL text of every program the
// simulator creates into FOLDER, one file per program named for its stage
// (NN.vert, NN.frag), so that a second GLSL compiler can check them
// (scripts/test.sh runs glslangValidator over them). Prints the number of
// files written.
//
// The texts are taken where the shader runtime hands them to OpenGL: GLEW's
// entry points for glCreateShader and glShaderSource are wrapped while a
// simulator is built, so what is checked is exactly what the driver compiles,
// whichever passes and program files the simulator has.
#include <GL/glew.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hidden_gl_window.h"
#include "vevra/app/simulator.h"
#include "vevra/gpu/texture_names.h"

namespace {

// The programs do not depend on the sheet's size; a small sheet builds fast.
constexpr int kSide = 2;

struct Shader {
    GLenum stage;
    std::string text;
};

// Shader names are handed out again once a shader is deleted, as the runtime
// does after linking: the stage is that of the name's latest creation, and
// every source set is one program.
std::map<GLuint, GLenum> g_stages;
std::vector<Shader> g_programs;
PFNGLCREATESHADERPROC g_createShader = nullptr;
PFNGLSHADERSOURCEPROC g_shaderSource = nullptr;

GLuint GLAPIENTRY recordCreateShader(GLenum stage) {
    const GLuint shader = g_createShader(stage);
    g_stages[shader] = stage;
    return shader;
}

void GLAPIENTRY recordShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                   const GLint* lengths) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i) {
        text += lengths != nullptr && lengths[i] >= 0 ? std::string(strings[i], lengths[i])
                                                      : std::string(strings[i]);
    }
    g_programs.push_back(Shader{g_stages[shader], text});
    g_shaderSource(shader, count, strings, lengths);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vevra_glsl_programs FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    openHiddenGlWindow();
    initTextureNames();
    g_createShader = __glewCreateShader;
    g_shaderSource = __glewShaderSource;
    __glewCreateShader = recordCreateShader;
    __glewShaderSource = recordShaderSource;
    new Simulator(kSide, kSide);
    __glewCreateShader = g_createShader;
    __glewShaderSource = g_shaderSource;

    int written = 0;
    for (const Shader& shader : g_programs) {
        char file[32];
        std::snprintf(file, sizeof file, "/%02d.%s", written,
                      shader.stage == GL_VERTEX_SHADER ? "vert" : "frag");
        std::ofstream out(folder + file, std::ios::binary);
        out << shader.text;
        if (!out) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), file);
            return 1;
        }
        ++written;
    }
    std::printf("%d\n", written);
    return 0;
}
