// Vertex normals of the built sheet: the flat start shape has the same unit normal everywhere,
// on the side from which the triangles wind counter-clockwise, and a collapsed sheet gives
// zero normals instead of dividing by a zero length.
#include "lintor/app/cloth_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_state_fixture.h"
#include "lintor/physics/fabric.h"

namespace {

using NormalsTest = AppStateTest;

TEST_F(NormalsTest, FlatSheetHasOneUnitNormal) {
    computeNormals(fabric.normals, fabric.mesh, fabric.x);
    for (int i = 0; i < fabric.mesh.vertexCount; ++i) {
        ASSERT_EQ(fabric.normals(3 * i), 0.0) << i;
        ASSERT_EQ(fabric.normals(3 * i + 1), 0.0) << i;
        ASSERT_EQ(fabric.normals(3 * i + 2), -1.0) << i;
    }
}

TEST_F(NormalsTest, BentSheetHasUnitNormalsThatFollowTheBend) {
    // Fold the sheet about the line y = 2.75 into a roof.
    Array x;
    x.init(fabric.x.size);
    for (int i = 0; i < fabric.mesh.vertexCount; ++i) {
        x(3 * i) = fabric.x(3 * i);
        x(3 * i + 1) = fabric.x(3 * i + 1);
        x(3 * i + 2) = -std::fabs(fabric.x(3 * i + 1) - 2.75);
    }
    Array normals;
    normals.init(fabric.x.size);
    computeNormals(normals, fabric.mesh, x);
    for (int i = 0; i < fabric.mesh.vertexCount; ++i) {
        const double nx = normals(3 * i), ny = normals(3 * i + 1), nz = normals(3 * i + 2);
        ASSERT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 1e-12) << i;
        ASSERT_NEAR(nx, 0.0, 1e-6) << i;
        const double side = x(3 * i + 1) - 2.75;
        if (std::fabs(side) > 0.3) {  // away from the ridge: (0, dz/dy, -1) / sqrt(2)
            ASSERT_NEAR(ny, side < 0 ? std::sqrt(0.5) : -std::sqrt(0.5), 1e-6) << i;
            ASSERT_NEAR(nz, -std::sqrt(0.5), 1e-6) << i;
        }
    }
}

TEST_F(NormalsTest, CollapsedSheetKeepsZeroNormals) {
    Array x;
    x.init(fabric.x.size);  // every particle at the origin: all triangles degenerate
    computeNormals(fabric.normals, fabric.mesh, x);
    for (int i = 0; i < fabric.normals.size; ++i) {
        ASSERT_EQ(fabric.normals(i), 0.0) << i;
    }
}

}  // namespace
