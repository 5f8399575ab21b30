// Copying render targets back to main memory, and the text dump of a texture.
//
// A dump file holds one line per texture row y = 0..height-1 and, per texel
// x of the row, the record "x(f0 f1 f2 f3)\t " with the texel's four floats in
// memory order (blue, green, red, alpha) to three decimals. Dumps go into the
// folder kDumpFolder under the working directory; the program never creates
// it. Each dump file is replaced whole (whole_file.h); one that cannot be
// created or written is reported and keeps its old content. A program can ask
// first whether the folder takes files at all (dumpFolderWritable) and say so
// once, instead of fifteen failures at every step.
#pragma once

#include <GL/glew.h>

#include <string>

// Prefix of every dump path, relative to the working directory.
constexpr const char* kDumpFolder = "ut-filer/";

// True when `folder` is a folder in which the process may create files; when
// not, `why` is the reason as strerror gives it ("No such file or directory").
bool dumpFolderWritable(const std::string& folder, std::string& why);

// Reads the whole width x height texture on attachment of fbo into buffer,
// which holds at least 4 * width * height floats. fbo stays bound.
void lesTekstur(GLuint fbo, GLenum attachment, int width, int height, float* buffer);

// Writes buffer (4 * width * height floats) as text to kDumpFolder + fileName,
// replacing an earlier file whole. False when the file could not be written
// (and was reported).
bool skrivTekstur(const char* fileName, int width, int height, const float* buffer);
// The same into another folder; `folder` ends with a '/'.
bool skrivTekstur(const std::string& folder, const char* fileName, int width, int height,
                  const float* buffer);
