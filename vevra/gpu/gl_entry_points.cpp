#include "vevra/gpu/gl_entry_points.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>

namespace {

// Makes slot, a GLEW function pointer, callable: kept when the driver gave it,
// else the first of the other names that it gave. False when none is there.
template <typename F>
bool resolve(F& slot, std::initializer_list<F> otherNames) {
    if (slot != nullptr) {
        return true;
    }
    for (F f : otherNames) {
        if (f != nullptr) {
            slot = f;
            return true;
        }
    }
    return false;
}

// Without a texture barrier, a flush: Mesa's software drivers write their
// render caches back on a flush, so a pass that samples what the pass before
// it drew into the same framebuffer reads the new texels. On llvmpipe the
// flush in place of its barrier gives the same dump bytes; softpipe offers no
// barrier, and its steps with the flush pass the tests that compare them with
// the CPU reference.
void GLAPIENTRY flushForBarrier() {
    glFlush();
}

void resolveTextureBarrier() {
    if (glTextureBarrier == nullptr) {
        glTextureBarrier = glTextureBarrierNV != nullptr ? glTextureBarrierNV : flushForBarrier;
    }
}

struct EntryPoint {
    const char* name;
    const char* offeredBy;  // the versions or extensions that offer it, as the message words it
    std::function<bool()> resolve;
};

// Every function of the passes, the pass quad, the framebuffers and the shader
// runtime that GLEW reaches through a pointer; the others are OpenGL 1.1 and
// always there.
const EntryPoint* firstMissing() {
    static const EntryPoint kEntryPoints[] = {
        {"glActiveTexture", "OpenGL 1.3 eller GL_ARB_multitexture",
         [] { return resolve(glActiveTexture, {glActiveTextureARB}); }},
        {"glActiveTextureARB", "OpenGL 1.3 eller GL_ARB_multitexture",
         [] { return resolve(glActiveTextureARB, {glActiveTexture}); }},
        {"glClientActiveTexture", "OpenGL 1.3 eller GL_ARB_multitexture",
         [] { return resolve(glClientActiveTexture, {glClientActiveTextureARB}); }},
        {"glMultiTexCoord2fARB", "OpenGL 1.3 eller GL_ARB_multitexture",
         [] { return resolve(glMultiTexCoord2fARB, {glMultiTexCoord2f}); }},
        {"glGenBuffers", "OpenGL 1.5 eller GL_ARB_vertex_buffer_object",
         [] { return resolve(glGenBuffers, {glGenBuffersARB}); }},
        {"glBindBuffer", "OpenGL 1.5 eller GL_ARB_vertex_buffer_object",
         [] { return resolve(glBindBuffer, {glBindBufferARB}); }},
        {"glBufferData", "OpenGL 1.5 eller GL_ARB_vertex_buffer_object",
         [] { return resolve(glBufferData, {glBufferDataARB}); }},
        {"glGenVertexArrays", "OpenGL 3.0 eller GL_ARB_vertex_array_object",
         [] { return resolve(glGenVertexArrays, {}); }},
        {"glBindVertexArray", "OpenGL 3.0 eller GL_ARB_vertex_array_object",
         [] { return resolve(glBindVertexArray, {}); }},
        {"glGenFramebuffersEXT", "OpenGL 3.0 eller GL_EXT_framebuffer_object",
         [] { return resolve(glGenFramebuffersEXT, {glGenFramebuffers}); }},
        {"glBindFramebufferEXT", "OpenGL 3.0 eller GL_EXT_framebuffer_object",
         [] { return resolve(glBindFramebufferEXT, {glBindFramebuffer}); }},
        {"glFramebufferTexture2DEXT", "OpenGL 3.0 eller GL_EXT_framebuffer_object",
         [] { return resolve(glFramebufferTexture2DEXT, {glFramebufferTexture2D}); }},
        {"glCreateShader", "OpenGL 2.0", [] { return resolve(glCreateShader, {}); }},
        {"glShaderSource", "OpenGL 2.0", [] { return resolve(glShaderSource, {}); }},
        {"glCompileShader", "OpenGL 2.0", [] { return resolve(glCompileShader, {}); }},
        {"glGetShaderiv", "OpenGL 2.0", [] { return resolve(glGetShaderiv, {}); }},
        {"glGetShaderInfoLog", "OpenGL 2.0", [] { return resolve(glGetShaderInfoLog, {}); }},
        {"glDeleteShader", "OpenGL 2.0", [] { return resolve(glDeleteShader, {}); }},
        {"glCreateProgram", "OpenGL 2.0", [] { return resolve(glCreateProgram, {}); }},
        {"glAttachShader", "OpenGL 2.0", [] { return resolve(glAttachShader, {}); }},
        {"glDetachShader", "OpenGL 2.0", [] { return resolve(glDetachShader, {}); }},
        {"glLinkProgram", "OpenGL 2.0", [] { return resolve(glLinkProgram, {}); }},
        {"glGetProgramiv", "OpenGL 2.0", [] { return resolve(glGetProgramiv, {}); }},
        {"glGetProgramInfoLog", "OpenGL 2.0", [] { return resolve(glGetProgramInfoLog, {}); }},
        {"glDeleteProgram", "OpenGL 2.0", [] { return resolve(glDeleteProgram, {}); }},
        {"glUseProgram", "OpenGL 2.0", [] { return resolve(glUseProgram, {}); }},
        {"glGetUniformLocation", "OpenGL 2.0", [] { return resolve(glGetUniformLocation, {}); }},
        {"glProgramParameteri", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glProgramParameteri, {}); }},
        {"glGenProgramPipelines", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glGenProgramPipelines, {}); }},
        {"glBindProgramPipeline", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glBindProgramPipeline, {}); }},
        {"glUseProgramStages", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glUseProgramStages, {}); }},
        {"glProgramUniform1f", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glProgramUniform1f, {}); }},
        {"glProgramUniform1i", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glProgramUniform1i, {}); }},
        {"glProgramUniform2f", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glProgramUniform2f, {}); }},
        {"glProgramUniform3f", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glProgramUniform3f, {}); }},
        {"glProgramUniform4f", "OpenGL 4.1 eller GL_ARB_separate_shader_objects",
         [] { return resolve(glProgramUniform4f, {}); }},
    };
    for (const EntryPoint& e : kEntryPoints) {
        if (!e.resolve()) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

std::string resolveGlEntryPoints() {
    resolveTextureBarrier();
    const EntryPoint* missing = firstMissing();
    if (missing == nullptr) {
        return {};
    }
    return std::string(missing->name) + " (" + missing->offeredBy + ")";
}

void requireGlEntryPoints() {
    const std::string missing = resolveGlEntryPoints();
    if (missing.empty()) {
        return;
    }
    std::fprintf(stderr, "OpenGL-driveren mangler %s, som stegene trenger\n", missing.c_str());
    std::exit(EXIT_FAILURE);
}

const char* textureBarrierForm() {
    if (glTextureBarrier == flushForBarrier) {
        return "glFlush";
    }
    if (glTextureBarrier != nullptr && glTextureBarrier == glTextureBarrierNV) {
        return "glTextureBarrierNV";
    }
    return glTextureBarrier != nullptr ? "glTextureBarrier" : nullptr;
}
