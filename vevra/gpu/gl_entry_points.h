// The OpenGL functions that the passes and the shader runtime call through
// GLEW's pointers, looked up once a context is current and before any of them
// is called. A function that the driver offers under another name (a core
// function as its extension's, or the other way round) is called by that
// name; the texture barrier, which some drivers lack altogether, falls back to
// a flush. What is still missing then is named, so that the program can refuse
// to start instead of calling a null pointer in its first step.
#pragma once

#include <string>

// Points every function without a form of its own at one the driver offers,
// and returns what is missing: empty when nothing is, otherwise the first
// missing function with the versions or extensions that would offer it.
std::string resolveGlEntryPoints();

// resolveGlEntryPoints, and when something is missing one line on standard
// error naming it, and exit status 1.
void requireGlEntryPoints();

// The form of the texture barrier that the passes call once it is resolved
// ("glTextureBarrier", "glTextureBarrierNV" or "glFlush"), null before.
const char* textureBarrierForm();
