// How far the springs of the sheet are from their rest lengths. The strain of a
// spring is |L - r| / r for its current length L between the positions x and its
// rest length r; a sheet that hangs as it should keeps every spring within a few
// per cent, a crumpled one has springs squeezed or stretched by tens of per cent.
#pragma once

#include "lintor/physics/tri_mesh.h"
#include "lintor/sparse/array.h"

// The current length of spring s of the mesh between the positions x, m.
double springLength(const Spring& s, const Array& x);

// The largest strain of a stretch or shear spring, in double; NaN when a
// position is not finite. The bend springs are left out: they span two cells,
// and the sheet folds as it hangs (its bend springs then shorten far below
// their rest length), which is how it should look.
double largestStrain(const TriMesh& mesh, const Array& x);
