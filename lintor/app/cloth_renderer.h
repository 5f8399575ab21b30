// Drawing the cloth: camera, light, one simulation step while running, smooth area-weighted
// vertex normals and the lit, textured triangles. Also the rendering state set once at start.
#pragma once

#include "lintor/physics/tri_mesh.h"
#include "lintor/sparse/array.h"

// Fixed rendering state and light 0; called once by init with the window's context current.
void initRendering();
// Draws one frame of the cloth (advancing it first when running).
void drawCloth();

// Texture coordinates from positions: s and t of particle i at 2i and 2i + 1, so that the
// image spans the sheet as it lies at start.
void computeTexCoords(Array& texCoords, const Array& x, int particleCount);
// Vertex normals: the sum of the area-weighted normals of the triangles around each vertex,
// normalised. A vertex whose triangles are all degenerate keeps the zero normal.
void computeNormals(Array& normals, const TriMesh& mesh, const Array& x);
