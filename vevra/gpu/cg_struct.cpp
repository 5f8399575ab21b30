// Construction of a program pair: compile both programs (each first from the
// working directory, then from the shipped program directory), test and load
// both, and only then look up the parameter handles. Every failure of
// construction goes through reportError, which ends the process.
#include "vevra/gpu/cg_struct.h"

#include <cstdio>
#include <cstdlib>

// The directory of the shipped program files, tried when a file does not
// compile from the working directory. Fixed at build time.
#ifndef VEVRA_CG_PROGRAM_DIR
#error "VEVRA_CG_PROGRAM_DIR must name the directory of the program files"
#endif

namespace {

// Length of the buffer for the fallback path, in characters.
constexpr int kPathCapacity = 1000;

const char* orEmpty(const char* text) {
    return text ? text : "";
}

CGprogram compileWithFallback(CGcontext context, const char* file, CGprofile profile,
                              const char* entry) {
    CGprogram program = cgCreateProgramFromFile(context, CG_SOURCE, file, profile, entry, nullptr);
    if (program) {
        return program;
    }
    char path[kPathCapacity];
    if (std::snprintf(path, sizeof path, "%s/%s", VEVRA_CG_PROGRAM_DIR, file) >=
        static_cast<int>(sizeof path)) {
        return nullptr;
    }
    return cgCreateProgramFromFile(context, CG_SOURCE, path, profile, entry, nullptr);
}

void lookUpParameters(CGprogram program, const char* const* names, int count,
                      CGparameter* handles) {
    for (int i = 0; i < count; ++i) {
        handles[i] = cgGetNamedParameter(program, names[i]);
        if (!handles[i]) {
            std::printf("Klarte ikke \xe5 bind parameteren <%s>\n", names[i]);
        }
    }
}

}  // namespace

CGStruct::CGStruct(const char* vertexFile, const char* fragmentFile,
                   const char* const* vertexParamNames, int numVertexParams,
                   const char* const* fragmentParamNames, int numFragmentParams,
                   const char* vertexEntry, const char* fragmentEntry)
    : m_fragmentParams(nullptr),
      m_vertexParams(nullptr),
      m_numVertexParams(0),
      m_numFragmentParams(0),
      m_context(nullptr),
      m_fragmentProgram(nullptr),
      m_vertexProgram(nullptr),
      m_vertexProfile(CG_PROFILE_UNKNOWN),
      m_fragmentProfile(CG_PROFILE_UNKNOWN) {
    std::printf("Skal lage CGStruct(%s(%s), %s(%s))\n", orEmpty(vertexFile), orEmpty(vertexEntry),
                orEmpty(fragmentFile), orEmpty(fragmentEntry));

    m_vertexParams = new CGparameter[numVertexParams]();
    m_numVertexParams = numVertexParams;
    m_fragmentParams = new CGparameter[numFragmentParams]();
    m_numFragmentParams = numFragmentParams;

    m_context = cgCreateContext();
    if (!m_context) {
        reportError("Failed To Create Cg Context");
    }

    m_vertexProfile = cgGLGetLatestProfile(CG_GL_VERTEX);
    m_fragmentProfile = cgGLGetLatestProfile(CG_GL_FRAGMENT);
    if (m_vertexProfile == CG_PROFILE_UNKNOWN) {
        reportError("Invalid profile type");
    }
    if (m_fragmentProfile == CG_PROFILE_UNKNOWN) {
        reportError("Invalid profile type");
    }

    cgGLSetOptimalOptions(m_vertexProfile);
    cgGLSetOptimalOptions(m_fragmentProfile);

    if (vertexFile) {
        m_vertexProgram = compileWithFallback(m_context, vertexFile, CG_PROFILE_VP40, vertexEntry);
    }
    if (fragmentFile) {
        m_fragmentProgram =
            compileWithFallback(m_context, fragmentFile, CG_PROFILE_FP40, fragmentEntry);
    }

    if (vertexFile && !m_vertexProgram) {
        reportError("Klarte ikke \xe5 laste vertexprogrammet");
    }
    if (m_vertexProgram) {
        cgGLLoadProgram(m_vertexProgram);
    }
    if (fragmentFile && !m_fragmentProgram) {
        reportError("Klarte ikke \xe5 laste fragmentprogrammet");
    }
    if (m_fragmentProgram) {
        cgGLLoadProgram(m_fragmentProgram);
    }

    lookUpParameters(m_vertexProgram, vertexParamNames, m_numVertexParams, m_vertexParams);
    lookUpParameters(m_fragmentProgram, fragmentParamNames, m_numFragmentParams, m_fragmentParams);
}

CGStruct::~CGStruct() {
    delete[] m_vertexParams;
    delete[] m_fragmentParams;
}

void CGStruct::bind() {
    bindVertex();
    bindFragment();
}

void CGStruct::bindVertex() {
    cgGLEnableProfile(m_vertexProfile);
    cgGLBindProgram(m_vertexProgram);
}

void CGStruct::bindFragment() {
    cgGLBindProgram(m_fragmentProgram);
    cgGLEnableProfile(m_fragmentProfile);
}

void CGStruct::disable() {
    disableVertex();
    disableFragment();
}

void CGStruct::disableVertex() {
    cgGLDisableProfile(m_vertexProfile);
}

void CGStruct::disableFragment() {
    cgGLDisableProfile(m_fragmentProfile);
}

void CGStruct::reportError(const char* message) {
    std::printf("\n\n%s\n%s\n\n\n", message, orEmpty(cgGetErrorString(cgGetError())));
    std::fflush(stdout);
    std::exit(EXIT_FAILURE);
}
