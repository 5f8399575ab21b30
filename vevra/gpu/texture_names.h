// The process-wide pool of texture names. Names are generated in batches
// (100 at start, then doubling) instead of one glGenTextures call per texture,
// handed out in the order they were generated and never given back.
#pragma once

#include <GL/glew.h>

// Size of the first batch, in names.
constexpr int kInitialTextureNameCapacity = 100;

extern GLuint* g_textureNames;
extern int g_textureNameCapacity;
extern int g_textureNameCursor;

// Fills the first batch. Called once, after the window exists and GLEW is
// initialised, before the first texture is made.
void initTextureNames();

// The next unused name; grows the pool when all are handed out.
GLuint nextTextureName();

// Doubles the pool: the names handed out keep their positions and the cursor
// stays, so the next name is the first of the fresh batch.
void growTextureNames();
