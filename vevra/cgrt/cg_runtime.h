// The shader runtime used by the GPU passes: programs written in a small
// Cg-like language (see LANGUAGE.md beside this file) are translated to GLSL
// and run as separable OpenGL programs of one stage each.
//
// The interface is a flat C-style one of opaque handles so that the passes
// read like plain calls into a runtime: a context owns its programs, a program
// owns its named parameters, and nothing is ever released (all objects live
// until the process ends). A null handle is accepted everywhere and ignored.
// Vertex and fragment programs are bound and their profiles enabled
// independently; a stage whose profile is disabled, or that has no program
// bound, runs the fixed-function pipeline. Parameter values belong to their
// program and keep their value until set again, whether or not it is bound.
//
// A program file may include others (`#include "file"`, LANGUAGE.md). They
// are looked for in the working directory, then in the context's include
// folder if one is set: the same search whatever folder the program file
// itself came from, so that a helper file edited in the working directory
// is used by every program.
//
// Every entry point but cgSetIncludeFolder needs the OpenGL context current
// and glewInit() done.
#pragma once

#include <GL/glew.h>

struct CgContextImpl;
struct CgProgramImpl;
struct CgParameterImpl;

typedef CgContextImpl* CGcontext;
typedef CgProgramImpl* CGprogram;
typedef CgParameterImpl* CGparameter;

enum CGprofile : int {
    CG_PROFILE_UNKNOWN = 0,
    CG_PROFILE_FP40 = 6151,
    CG_PROFILE_VP40 = 7001,
};

enum CGGLenum : int {
    CG_GL_VERTEX = 1,
    CG_GL_FRAGMENT = 2,
};

enum CGenum : int {
    CG_SOURCE = 1,
};

enum CGerror : int {
    CG_NO_ERROR = 0,
};

CGcontext cgCreateContext();
// This runtime's own addition: the folder searched for included files after
// the working directory. The text is copied.
void cgSetIncludeFolder(CGcontext context, const char* folder);
CGprofile cgGLGetLatestProfile(CGGLenum profileClass);
void cgGLSetOptimalOptions(CGprofile profile);
CGprogram cgCreateProgramFromFile(CGcontext context, CGenum programType, const char* file,
                                  CGprofile profile, const char* entry, const char** args);
void cgGLLoadProgram(CGprogram program);
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
void cgGLBindProgram(CGprogram program);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);
void cgGLSetParameter1f(CGparameter param, float x);
void cgGLSetParameter2f(CGparameter param, float x, float y);
void cgGLSetParameter4f(CGparameter param, float x, float y, float z, float w);
void cgGLSetTextureParameter(CGparameter param, GLuint texture);
void cgGLEnableTextureParameter(CGparameter param);
CGerror cgGetError();
const char* cgGetErrorString(CGerror error);
