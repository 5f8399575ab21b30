// The literal pairwise mesh merge: TriMesh::buildFromTriangles as first
// written, every vertex compared with every later one and every edge with
// every later one. The tests hold the keyed merge to its result.
#pragma once

#include "lintor/physics/tri_mesh.h"

// Builds mesh (empty) from count triangles of heap corners, taking ownership
// of the corners, exactly as TriMesh::buildFromTriangles does.
void buildPairwise(TriMesh& mesh, Vek3* const* corners, int count);
