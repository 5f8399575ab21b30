// Construction of a program pair: compile both programs (each first from the
// working directory, then from the shipped program directory), test and load
// both, and only then look up the parameter handles. Every failure of
// construction goes through reportError, which ends the process.
//
// What a user who edits a program file sees: a working-directory copy that
// fails is reported on standard error with its errors and the name of the
// shipped file used instead; a file that is merely absent from the working
// directory says nothing. A program that fails in both places ends the
// process with the errors of both, and the report names no file that loaded.
#include "vevra/gpu/cg_struct.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#ifndef VEVRA_SOURCE_PROGRAM_DIR
#error "VEVRA_SOURCE_PROGRAM_DIR must name the source tree's folder of program files"
#endif

namespace {

std::string& shippedFolder() {
    static std::string folder = VEVRA_SOURCE_PROGRAM_DIR;
    return folder;
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

struct Compiled {
    CGprogram program = nullptr;
    std::string errors;  // the runtime's text for each failed place, when there is no program
};

Compiled compileAt(CGcontext context, const std::string& path, CGprofile profile,
                   const char* entry) {
    Compiled result;
    result.program =
        cgCreateProgramFromFile(context, CG_SOURCE, path.c_str(), profile, entry, nullptr);
    if (!result.program) {
        result.errors = orEmpty(cgGetErrorString(cgGetError()));
    }
    return result;
}

bool absent(const char* file) {
    return access(file, F_OK) != 0 && errno == ENOENT;
}

// The same broken file is met by every program made from it: its report is
// printed once per process.
void reportFallback(const char* file, const std::string& errors, const std::string& shipped) {
    static std::set<std::string> reported;
    if (reported.insert(errors).second) {
        std::fprintf(stderr,
                     "%s\nKlarte ikke \xe5 laste %s fra arbeidskatalogen; bruker %s i stedet\n",
                     errors.c_str(), file, shipped.c_str());
    }
}

Compiled compileWithFallback(CGcontext context, const char* file, CGprofile profile,
                             const char* entry) {
    Compiled local = compileAt(context, file, profile, entry);
    if (local.program) {
        return local;
    }
    const std::string shippedPath = shippedFolder() + "/" + file;
    Compiled shipped = compileAt(context, shippedPath, profile, entry);
    if (!shipped.program) {
        shipped.errors = local.errors + "\n" + shipped.errors;
    } else if (!absent(file)) {
        reportFallback(file, local.errors, shippedPath);
    }
    return shipped;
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

[[noreturn]] void printReport(const char* message, const std::string& text) {
    std::printf("\n\n%s\n%s\n\n\n", message, text.c_str());
    std::fflush(stdout);
    std::exit(EXIT_FAILURE);
}

}  // namespace

void setShippedProgramFolder(const std::string& folder) {
    shippedFolder() = folder;
}

const std::string& shippedProgramFolder() {
    return shippedFolder();
}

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
      m_fragmentProfile(CG_PROFILE_UNKNOWN),
      m_fragmentName(std::string(orEmpty(fragmentFile)) + "(" + orEmpty(fragmentEntry) + ")") {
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
    cgSetIncludeFolder(m_context, shippedFolder().c_str());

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

    Compiled vertex;
    Compiled fragment;
    if (vertexFile) {
        vertex = compileWithFallback(m_context, vertexFile, CG_PROFILE_VP40, vertexEntry);
        m_vertexProgram = vertex.program;
    }
    if (fragmentFile) {
        fragment = compileWithFallback(m_context, fragmentFile, CG_PROFILE_FP40, fragmentEntry);
        m_fragmentProgram = fragment.program;
    }

    // The report of a failed program lists every program of the pair that
    // failed, each with the errors of both places.
    if (vertexFile && !m_vertexProgram) {
        printReport("Klarte ikke \xe5 laste vertexprogrammet",
                    fragmentFile && !m_fragmentProgram ? vertex.errors + "\n" + fragment.errors
                                                       : vertex.errors);
    }
    if (m_vertexProgram) {
        cgGLLoadProgram(m_vertexProgram);
    }
    if (fragmentFile && !m_fragmentProgram) {
        printReport("Klarte ikke \xe5 laste fragmentprogrammet", fragment.errors);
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
    printReport(message, orEmpty(cgGetErrorString(cgGetError())));
}
