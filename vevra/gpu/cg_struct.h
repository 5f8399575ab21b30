// CGStruct: the vertex and fragment program pair of one GPU pass, with the
// handles of the named parameters that the pass sets every time it runs.
//
// Programs are compiled once, at construction, from source files looked for
// first in the working directory and then in the directory of the shipped
// program files; the files they include are looked for in the same two places,
// in that order. A working-directory copy that fails is reported on standard
// error before the shipped file is used. Parameters are looked up by name only
// here: afterwards a pass addresses them by position, index i holding the name
// that stood at index i of the list given to the constructor (null when the
// program has no such parameter). Fields are public because the passes index
// the handle arrays directly. The programs keep every CGStruct until the
// process ends; one that is destroyed sooner releases its handle arrays, while
// its context and programs stay with the runtime, which holds them for the
// whole run.
#pragma once

#include <string>

#include "vevra/cgrt/cg_runtime.h"

// The folder of the shipped program files, tried after the working directory.
// It starts as the source tree's vevra/shaders, which serves the build tree;
// an installed vevra sets it, before the first CGStruct is made, to the copy
// installed beside its executable.
void setShippedProgramFolder(const std::string& folder);
const std::string& shippedProgramFolder();

class CGStruct {
  public:
    // A null file name means the pair has no program of that kind; its name
    // list is then empty. The name lists are copied into handles, not kept.
    // Needs the OpenGL context current. Any failure ends the process; a
    // program that failed in both places is reported with the errors of
    // each, together with the pair's other program if that failed too.
    CGStruct(const char* vertexFile, const char* fragmentFile, const char* const* vertexParamNames,
             int numVertexParams, const char* const* fragmentParamNames, int numFragmentParams,
             const char* vertexEntry, const char* fragmentEntry);
    ~CGStruct();
    // The handle arrays belong to one pair.
    CGStruct(const CGStruct&) = delete;
    CGStruct& operator=(const CGStruct&) = delete;

    void bind();
    void bindVertex();
    void bindFragment();
    void disable();
    void disableVertex();
    void disableFragment();

    // Prints the message with the runtime's text for its current error, then
    // ends the process with a failure status.
    [[noreturn]] void reportError(const char* message);

    CGparameter* m_fragmentParams;
    CGparameter* m_vertexParams;
    int m_numVertexParams;
    int m_numFragmentParams;
    CGcontext m_context;
    CGprogram m_fragmentProgram;
    CGprogram m_vertexProgram;
    CGprofile m_vertexProfile;
    CGprofile m_fragmentProfile;
    // The fragment program's file and entry as "file(entry)", "()" for none;
    // the record of a run of passes names its programs by it.
    std::string m_fragmentName;
};
