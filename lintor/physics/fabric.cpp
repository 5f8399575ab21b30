// Construction of the sheet: a gridN x gridN grid of particles in the plane
// z = -0.1 m, triangulated into a mesh whose edges are the stretch springs,
// plus a shear spring on the second diagonal of every quad and bend springs
// between every pair two steps apart along a row, a column or a diagonal.
// The first two grid rows are fixed.
//
// The merge numbers grid rows 0 and 1 interleaved (P(0, j) is 2j, P(1, j) is
// 2j + 1) and every later row in order, so the fixed particles are exactly
// 0 .. 2 gridN - 1.
#include <cstdio>
#include <vector>

#include "lintor/physics/fabric.h"

Fabric fabric;

namespace {

// Extent of the sheet along x and y, metres.
constexpr float kSheetStart = 0.0f;
constexpr float kSheetEnd = 5.5f;
// Height of the sheet's plane, metres.
constexpr float kSheetZ = -0.1f;
// Mass of every particle at construction, kg.
constexpr double kParticleMass = 1.0;

}  // namespace

void Fabric::generer(int gridN) {
    // 1.
    w = kParticleMass;
    time = 0.0;
    currentKind = STRETCH;

    // 2.
    const int N = gridN;
    fixedCount = 2 * N;

    // 3. Grid points, every coordinate in float arithmetic.
    const float spacing = (kSheetEnd - kSheetStart) / N;
    std::vector<Vek3> P(static_cast<size_t>(N) * N);
    auto at = [&](int i, int j) -> Vek3& { return P[static_cast<size_t>(i) * N + j]; };
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            at(i, j) =
                Vek3(spacing * static_cast<float>(j), spacing * static_cast<float>(i), kSheetZ);
        }
    }

    // 4. Triangle soup, two triangles per quad, of fresh corner copies.
    std::vector<Vek3*> soup;
    soup.reserve(static_cast<size_t>(6) * (N - 1) * (N - 1));
    for (int i = 1; i < N; ++i) {
        for (int j = 1; j < N; ++j) {
            for (const Vek3* corner : {&at(i - 1, j - 1), &at(i, j - 1), &at(i - 1, j),
                                       &at(i, j - 1), &at(i, j), &at(i - 1, j)}) {
                soup.push_back(new Vek3(*corner));
            }
        }
    }

    // 5.
    mesh.buildFromTriangles(soup.data(), static_cast<int>(soup.size() / 3));
    std::printf("Er kommet til 1\n");

    const std::vector<int> index = mesh.findVertices(P);
    auto addSpring = [&](int i0, int j0, int i1, int j1) {
        const Vek3& p = at(i0, j0);
        const Vek3& q = at(i1, j1);
        mesh.addEdge(new Spring(index[static_cast<size_t>(i0) * N + j0],
                                index[static_cast<size_t>(i1) * N + j1], -1, -1, -1, -1, -1, -1,
                                distance(p, q)));
    };

    // 6. Shear springs, the second diagonal of every quad.
    currentKind = SHEAR;
    for (int i = 1; i < N; ++i) {
        for (int j = 1; j < N; ++j) {
            addSpring(i - 1, j - 1, i, j);
        }
    }

    // 7. Bend springs.
    currentKind = BEND;
    for (int i = 2; i < N; ++i) {
        for (int j = 2; j < N; ++j) {
            addSpring(i, j, i - 2, j - 2);
            addSpring(i, j, i - 2, j);
            addSpring(i, j, i, j - 2);
        }
    }
    for (int i = 2; i < N; ++i) {
        for (int j = 0; j + 2 < N; ++j) {
            addSpring(i, j, i - 2, j + 2);
        }
    }
    std::printf("Er kommet til 3\n");
    for (int i = 2; i < N; ++i) {
        addSpring(i, 1, i - 2, 1);
        addSpring(i, 0, i - 2, 0);
    }
    std::printf("Er kommet til 4\n");
    for (int j = 2; j < N; ++j) {
        addSpring(1, j, 1, j - 2);
        addSpring(0, j, 0, j - 2);
    }

    // 8. Filter.
    const int n = mesh.vertexCount;
    filter.resize(n, n);
    for (int p = 0; p < n; ++p) {
        filter(p, p) = p < fixedCount ? Mat3::zero() : Mat3::identity();
    }
}

void Fabric::init(int gridN) {
    // 1.
    generer(gridN);
    const int n = mesh.vertexCount;

    // 2. Work storage of the step.
    hdFdv.resize(n, n);
    h2dFdx.resize(n, n);
    dFsum.resize(n, n);
    rhs.resize(3 * n);
    hv.resize(3 * n);
    dFdxHv.resize(3 * n);
    fSum.resize(3 * n);
    normals.resize(3 * n);

    // 3. State and system.
    acc.resize(3 * n);
    dFdx.resize(n, n);
    dFdv.resize(n, n);
    x.resize(3 * n);
    F.resize(3 * n);
    v.resize(3 * n);
    A.resize(n, n);
    M.resize(n, n);

    // 4. At rest on the grid.
    for (int k = 0; k < 3 * n; ++k) {
        const Vek3& vertex = *mesh.vertices[k / 3];
        const float coordinate[3] = {vertex.x, vertex.y, vertex.z};
        x(k) = coordinate[k % 3];
        v(k) = 0.0;
        F(k) = 0.0;
    }
}
