// The shader runtime over separable GLSL programs; see cg_runtime.h.
//
// Every program is a GL program object of one stage. One program pipeline
// holds, per stage, the program bound to that stage if its profile is
// enabled; when neither stage has one the pipeline is unbound, so drawing is
// fixed-function again. Parameter values are set with glProgramUniform*, which
// writes the program object itself: values belong to their program and
// survive binding other programs.
//
// Errors follow the usual pattern of such runtimes: a failing call records an
// error code that cgGetError() returns and clears. The detailed text (the file
// and what was wrong with it) is kept in the log of the context the failure
// happened in, so that the text of a program pair's error lists the attempts
// of that pair only, for instance a file missing from the working directory
// and then not compiling from the fallback directory.
#include "vevra/cgrt/cg_runtime.h"

#include <memory>
#include <string>
#include <vector>

#include "vevra/cgrt/compiler_log.h"
#include "vevra/cgrt/glsl_program.h"
#include "vevra/cgrt/source_file.h"
#include "vevra/cgrt/translator.h"

namespace {

using cgrt::Stage;
using cgrt::ValueType;

constexpr CGerror kFileError = static_cast<CGerror>(1);
constexpr CGerror kCompileError = static_cast<CGerror>(2);
constexpr CGerror kInvalidArgument = static_cast<CGerror>(3);
constexpr CGerror kInvalidParameter = static_cast<CGerror>(4);
constexpr CGerror kInvalidProgram = static_cast<CGerror>(5);
constexpr CGerror kInvalidProfile = static_cast<CGerror>(6);
constexpr CGerror kNoTexture = static_cast<CGerror>(7);
constexpr CGerror kNoShaderSupport = static_cast<CGerror>(8);

// Bound on a context's error log, so a program that keeps failing cannot grow
// it without end; the first failures are the informative ones.
constexpr size_t kMaxLogBytes = 64 * 1024;

struct ErrorText {
    CGerror code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {CG_NO_ERROR, "no error"},
    {kFileError, "the program file could not be read"},
    {kCompileError, "the program did not compile"},
    {kInvalidArgument, "invalid argument"},
    {kInvalidParameter, "invalid parameter handle or type"},
    {kInvalidProgram, "invalid or not loaded program"},
    {kInvalidProfile, "invalid profile"},
    {kNoTexture, "no texture was set for the sampler"},
    {kNoShaderSupport,
     "this OpenGL context cannot run separable GLSL programs with rectangle textures (it needs "
     "OpenGL 4.1 or ARB_separate_shader_objects, and glewInit done)"},
};

const char* errorName(CGerror error) {
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == error) {
            return e.text;
        }
    }
    return "unknown error";
}

}  // namespace

struct CgContextImpl {
    std::string log;
    std::string includeFolder;  // empty: included files come from the working directory only
    std::vector<std::unique_ptr<CgProgramImpl>> programs;
};

struct CgParameterImpl {
    CgProgramImpl* program;
    std::string name;
    ValueType type;
    GLint location;  // -1 when the GLSL compiler dropped it as unused
    float value[4];
    GLuint texture;
    GLint unit;  // texture unit index of a sampler, once a texture is set
};

struct CgProgramImpl {
    Stage stage;
    GLuint glProgram;
    bool loaded;
    std::vector<std::unique_ptr<CgParameterImpl>> params;
};

namespace {

struct RuntimeState {
    std::vector<std::unique_ptr<CgContextImpl>> contexts;
    CGerror error = CG_NO_ERROR;
    CgContextImpl* errorContext = nullptr;  // where the current error happened
    std::string errorText;                  // the text of the error cgGetError returned last
    CGerror reportedError = CG_NO_ERROR;
    CgProgramImpl* bound[2] = {nullptr, nullptr};  // per stage
    bool enabled[2] = {false, false};
    GLuint pipeline = 0;
    GLuint staged[2] = {0, 0};   // the pipeline's program per stage
    bool pipelineBound = false;  // since applyBindings last bound it
};

RuntimeState& state() {
    static RuntimeState s;
    return s;
}

void setError(CGerror error, CgContextImpl* context = nullptr, const std::string& detail = {}) {
    RuntimeState& s = state();
    s.error = error;
    s.errorContext = context;
    if (context != nullptr && !detail.empty() && context->log.size() < kMaxLogBytes) {
        context->log += detail.substr(0, kMaxLogBytes - context->log.size());
        context->log += '\n';
    }
}

int stageIndex(Stage stage) {
    return stage == Stage::Vertex ? 0 : 1;
}

bool stageOfProfile(CGprofile profile, Stage& stage) {
    if (profile == CG_PROFILE_VP40) {
        stage = Stage::Vertex;
        return true;
    }
    if (profile == CG_PROFILE_FP40) {
        stage = Stage::Fragment;
        return true;
    }
    return false;
}

bool glslAvailable() {
    return (GLEW_VERSION_4_1 || GLEW_ARB_separate_shader_objects) &&
           (GLEW_VERSION_3_1 || GLEW_ARB_texture_rectangle) && glCreateShader != nullptr;
}

// Puts into the pipeline the program of every stage whose profile is enabled.
// Only this runtime binds programs and pipelines, so a stage that already
// holds its program and a pipeline that is already bound are left alone: a
// pass that changes the fragment program then makes one call, not four.
void applyBindings() {
    RuntimeState& s = state();
    GLuint programs[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (s.enabled[i] && s.bound[i] != nullptr) {
            programs[i] = s.bound[i]->glProgram;
        }
    }
    if (programs[0] == 0 && programs[1] == 0) {
        glBindProgramPipeline(0);
        s.pipelineBound = false;
        return;
    }
    if (s.pipeline == 0) {
        glGenProgramPipelines(1, &s.pipeline);
    }
    constexpr GLbitfield kStageBits[2] = {GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT};
    for (int i = 0; i < 2; ++i) {
        if (s.staged[i] != programs[i]) {
            glUseProgramStages(s.pipeline, kStageBits[i], programs[i]);
            s.staged[i] = programs[i];
        }
    }
    if (!s.pipelineBound) {
        // A program made current with glUseProgram would take precedence.
        glUseProgram(0);
        glBindProgramPipeline(s.pipeline);
        s.pipelineBound = true;
    }
}

bool isSampler(const CgParameterImpl* param) {
    return param->type == ValueType::SamplerRect;
}

void uploadValue(const CgParameterImpl* p) {
    const GLuint program = p->program->glProgram;
    const float* v = p->value;
    switch (p->type) {
        case ValueType::Float:
            glProgramUniform1f(program, p->location, v[0]);
            break;
        case ValueType::Float2:
            glProgramUniform2f(program, p->location, v[0], v[1]);
            break;
        case ValueType::Float3:
            glProgramUniform3f(program, p->location, v[0], v[1], v[2]);
            break;
        case ValueType::Float4:
            glProgramUniform4f(program, p->location, v[0], v[1], v[2], v[3]);
            break;
        case ValueType::Int:
            glProgramUniform1i(program, p->location, static_cast<GLint>(v[0]));
            break;
        case ValueType::Bool:
            glProgramUniform1i(program, p->location, v[0] != 0.0f ? 1 : 0);
            break;
        case ValueType::Void:
        case ValueType::SamplerRect:
            break;
    }
}

// Sets the first `count` components; the others keep their earlier values.
void setValue(CGparameter param, int count, const float* values) {
    if (param == nullptr) {
        return;
    }
    if (isSampler(param)) {
        setError(kInvalidParameter);
        return;
    }
    for (int i = 0; i < count; ++i) {
        param->value[i] = values[i];
    }
    if (param->location >= 0) {
        uploadValue(param);
    }
}

// An included file from the working directory, else from the include
// folder. Only a missing file moves the search on: one that is there but
// cannot be read is an error, as the program file itself would be.
cgrt::IncludedFile findIncluded(const std::string& name, const std::string& folder) {
    cgrt::IncludedFile found;
    for (const std::string& path : {name, folder.empty() ? std::string() : folder + "/" + name}) {
        if (path.empty()) {
            continue;
        }
        cgrt::SourceFile source = cgrt::readSourceFile(path.c_str());
        found.path = path;
        if (source.ok) {
            found.ok = true;
            found.text = std::move(source.text);
            return found;
        }
        if (!source.missing) {
            found.error = path + ": " + source.error;
            return found;
        }
    }
    found.error = "there is no such file in the working directory" +
                  (folder.empty() ? std::string() : " nor in " + folder);
    return found;
}

CGprogram createProgram(CgContextImpl* context, const char* file, Stage stage, const char* entry) {
    const std::string where = std::string(file) + ": ";
    const cgrt::SourceFile source = cgrt::readSourceFile(file);
    if (!source.ok) {
        setError(kFileError, context, where + source.error);
        return nullptr;
    }
    const std::string& folder = context->includeFolder;
    const cgrt::Translation glsl =
        cgrt::translate(source.text, entry, stage,
                        [&folder](const std::string& name) { return findIncluded(name, folder); });
    if (!glsl.ok) {
        setError(kCompileError, context, where + glsl.log);
        return nullptr;
    }
    const cgrt::GlslBuild build = cgrt::buildSeparableProgram(
        stage == Stage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, glsl.glsl);
    if (build.program == 0) {
        setError(kCompileError, context, where + cgrt::inProgramFileTerms(build.log, glsl.files));
        return nullptr;
    }

    auto program = std::make_unique<CgProgramImpl>();
    program->stage = stage;
    program->glProgram = build.program;
    program->loaded = false;
    for (const cgrt::UniformParam& u : glsl.uniforms) {
        auto param = std::make_unique<CgParameterImpl>(
            CgParameterImpl{program.get(),
                            u.name,
                            u.type,
                            glGetUniformLocation(build.program, u.glslName.c_str()),
                            {0, 0, 0, 0},
                            0,
                            -1});
        program->params.push_back(std::move(param));
    }
    context->programs.push_back(std::move(program));
    return context->programs.back().get();
}

}  // namespace

CGcontext cgCreateContext() {
    RuntimeState& s = state();
    s.contexts.push_back(std::make_unique<CgContextImpl>());
    return s.contexts.back().get();
}

void cgSetIncludeFolder(CGcontext context, const char* folder) {
    if (context == nullptr || folder == nullptr) {
        setError(kInvalidArgument);
        return;
    }
    context->includeFolder = folder;
}

CGprofile cgGLGetLatestProfile(CGGLenum profileClass) {
    if (!glslAvailable()) {
        setError(kNoShaderSupport);
        return CG_PROFILE_UNKNOWN;
    }
    switch (profileClass) {
        case CG_GL_VERTEX:
            return CG_PROFILE_VP40;
        case CG_GL_FRAGMENT:
            return CG_PROFILE_FP40;
    }
    setError(kInvalidArgument);
    return CG_PROFILE_UNKNOWN;
}

void cgGLSetOptimalOptions(CGprofile profile) {
    Stage stage;
    if (!stageOfProfile(profile, stage)) {
        setError(kInvalidProfile);
    }
}

CGprogram cgCreateProgramFromFile(CGcontext context, CGenum programType, const char* file,
                                  CGprofile profile, const char* entry, const char** args) {
    if (context == nullptr) {
        setError(kInvalidArgument);
        return nullptr;
    }
    const std::string where = std::string(file != nullptr ? file : "(no file name)") + ": ";
    Stage stage;
    if (!stageOfProfile(profile, stage)) {
        setError(kInvalidProfile, context, where + "the profile is neither vp40 nor fp40");
        return nullptr;
    }
    if (programType != CG_SOURCE || file == nullptr || entry == nullptr) {
        setError(kInvalidArgument, context, where + "needs source text, a file and an entry");
        return nullptr;
    }
    if (args != nullptr && args[0] != nullptr) {
        setError(kInvalidArgument, context, where + "compiler arguments are not supported");
        return nullptr;
    }
    if (!glslAvailable()) {
        setError(kNoShaderSupport);
        return nullptr;
    }
    return createProgram(context, file, stage, entry);
}

void cgGLLoadProgram(CGprogram program) {
    if (program == nullptr) {
        setError(kInvalidProgram);
        return;
    }
    program->loaded = true;
}

CGparameter cgGetNamedParameter(CGprogram program, const char* name) {
    if (program == nullptr || name == nullptr) {
        setError(kInvalidProgram);
        return nullptr;
    }
    for (const auto& param : program->params) {
        if (param->name == name) {
            return param.get();
        }
    }
    return nullptr;
}

void cgGLBindProgram(CGprogram program) {
    if (program == nullptr || !program->loaded) {
        setError(kInvalidProgram);
        return;
    }
    state().bound[stageIndex(program->stage)] = program;
    applyBindings();
}

void cgGLEnableProfile(CGprofile profile) {
    Stage stage;
    if (!stageOfProfile(profile, stage)) {
        setError(kInvalidProfile);
        return;
    }
    state().enabled[stageIndex(stage)] = true;
    applyBindings();
}

void cgGLDisableProfile(CGprofile profile) {
    Stage stage;
    if (!stageOfProfile(profile, stage)) {
        setError(kInvalidProfile);
        return;
    }
    state().enabled[stageIndex(stage)] = false;
    applyBindings();
}

void cgGLSetParameter1f(CGparameter param, float x) {
    const float v[] = {x};
    setValue(param, 1, v);
}

void cgGLSetParameter2f(CGparameter param, float x, float y) {
    const float v[] = {x, y};
    setValue(param, 2, v);
}

void cgGLSetParameter4f(CGparameter param, float x, float y, float z, float w) {
    const float v[] = {x, y, z, w};
    setValue(param, 4, v);
}

void cgGLSetTextureParameter(CGparameter param, GLuint texture) {
    if (param == nullptr) {
        return;
    }
    if (!isSampler(param)) {
        setError(kInvalidParameter);
        return;
    }
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    param->texture = texture;
    param->unit = active - GL_TEXTURE0;
    glProgramUniform1i(param->program->glProgram, param->location, param->unit);
}

void cgGLEnableTextureParameter(CGparameter param) {
    if (param == nullptr) {
        return;
    }
    if (!isSampler(param)) {
        setError(kInvalidParameter);
        return;
    }
    if (param->unit < 0) {
        setError(kNoTexture);
        return;
    }
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + param->unit));
    glBindTexture(GL_TEXTURE_RECTANGLE, param->texture);
    glActiveTexture(static_cast<GLenum>(active));
}

CGerror cgGetError() {
    RuntimeState& s = state();
    const CGerror error = s.error;
    s.reportedError = error;
    s.errorText = errorName(error);
    if (error != CG_NO_ERROR && s.errorContext != nullptr && !s.errorContext->log.empty()) {
        s.errorText += ":\n" + s.errorContext->log;
        s.errorText.pop_back();
        s.errorContext->log.clear();
    }
    s.error = CG_NO_ERROR;
    s.errorContext = nullptr;
    return error;
}

const char* cgGetErrorString(CGerror error) {
    const RuntimeState& s = state();
    if (error == s.reportedError) {
        return s.errorText.c_str();
    }
    return errorName(error);
}
