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
#include "lintor/sparse/parallel.h"

Fabric fabric;

namespace {

// The sheet spans 0 .. kSheetSize along x and y in the plane z = kSheetZ.
constexpr float kSheetStart = 0.0f;
// Height of the sheet's plane, metres.
constexpr float kSheetZ = -0.1f;

// The N x N grid points P(i, j) = (spacing j, spacing i, kSheetZ), every
// coordinate in float arithmetic; i counts rows along y, j columns along x.
class SheetGrid {
  public:
    explicit SheetGrid(int N) : N(N), points_(static_cast<size_t>(N) * N) {
        const float spacing = (kSheetSize - kSheetStart) / N;
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                at(i, j) =
                    Vek3(spacing * static_cast<float>(j), spacing * static_cast<float>(i), kSheetZ);
            }
        }
    }

    const int N;
    const Vek3& at(int i, int j) const { return points_[static_cast<size_t>(i) * N + j]; }
    const std::vector<Vek3>& points() const { return points_; }

  private:
    Vek3& at(int i, int j) { return points_[static_cast<size_t>(i) * N + j]; }

    std::vector<Vek3> points_;
};

// Two triangles per quad, (i-1, j-1) (i, j-1) (i-1, j) and (i, j-1) (i, j)
// (i-1, j), each corner a fresh copy for the mesh to take over.
std::vector<Vek3*> triangleSoup(const SheetGrid& grid) {
    const int N = grid.N;
    std::vector<Vek3*> soup;
    soup.reserve(static_cast<size_t>(6) * (N - 1) * (N - 1));
    for (int i = 1; i < N; ++i) {
        for (int j = 1; j < N; ++j) {
            for (const Vek3* corner :
                 {&grid.at(i - 1, j - 1), &grid.at(i, j - 1), &grid.at(i - 1, j),
                  &grid.at(i, j - 1), &grid.at(i, j), &grid.at(i - 1, j)}) {
                soup.push_back(new Vek3(*corner));
            }
        }
    }
    return soup;
}

// Appends springs between grid points to the mesh's edge list, each joining
// the particles the merge gave the two points, at their distance as rest
// length and of the kind in currentKind.
class SpringMaker {
  public:
    SpringMaker(TriMesh& mesh, const SheetGrid& grid)
        : mesh_(mesh), grid_(grid), particle_(mesh.findVertices(grid.points())) {}

    void add(int i0, int j0, int i1, int j1) {
        mesh_.addEdge(new Spring(particleAt(i0, j0), particleAt(i1, j1), -1, -1, -1, -1, -1, -1,
                                 distance(grid_.at(i0, j0), grid_.at(i1, j1))));
    }

  private:
    int particleAt(int i, int j) const { return particle_[static_cast<size_t>(i) * grid_.N + j]; }

    TriMesh& mesh_;
    const SheetGrid& grid_;
    const std::vector<int> particle_;
};

// The second diagonal of every quad (the mesh has the first).
void addShearSprings(SpringMaker& springs, int N) {
    for (int i = 1; i < N; ++i) {
        for (int j = 1; j < N; ++j) {
            springs.add(i - 1, j - 1, i, j);
        }
    }
}

// Every pair two steps apart along a row, a column or either diagonal: from
// each interior point back along the three directions, then the other
// diagonal, then the columns and rows of the first two grid rows and columns
// that the first loop leaves out. The progress lines between the loops are
// the program's own.
void addBendSprings(SpringMaker& springs, int N) {
    for (int i = 2; i < N; ++i) {
        for (int j = 2; j < N; ++j) {
            springs.add(i, j, i - 2, j - 2);
            springs.add(i, j, i - 2, j);
            springs.add(i, j, i, j - 2);
        }
    }
    for (int i = 2; i < N; ++i) {
        for (int j = 0; j + 2 < N; ++j) {
            springs.add(i, j, i - 2, j + 2);
        }
    }
    std::printf("Er kommet til 3\n");
    for (int i = 2; i < N; ++i) {
        springs.add(i, 1, i - 2, 1);
        springs.add(i, 0, i - 2, 0);
    }
    std::printf("Er kommet til 4\n");
    for (int j = 2; j < N; ++j) {
        springs.add(1, j, 1, j - 2);
        springs.add(0, j, 0, j - 2);
    }
}

}  // namespace

void Fabric::generer(int gridN) {
    w = kParticleMass;
    time = 0.0;
    currentKind = STRETCH;
    fixedCount = 2 * gridN;

    const SheetGrid grid(gridN);
    const std::vector<Vek3*> soup = triangleSoup(grid);
    mesh.buildFromTriangles(soup.data(), static_cast<int>(soup.size() / 3));
    // Kept as the program has always printed them: 1 here, 3 and 4 below, no 2.
    std::printf("Er kommet til 1\n");

    SpringMaker springs(mesh, grid);
    currentKind = SHEAR;
    addShearSprings(springs, gridN);
    currentKind = BEND;
    addBendSprings(springs, gridN);

    const int n = mesh.vertexCount;
    filter.resize(n, n);
    for (int p = 0; p < n; ++p) {
        filter(p, p) = p < fixedCount ? Mat3::zero() : Mat3::identity();
    }
}

void Fabric::init(int gridN) {
    readStepThreads();
    generer(gridN);
    const int n = mesh.vertexCount;

    // Work storage of the step; the literal step's vectors hv, dFdxHv and
    // fSum are sized by its first step.
    hdFdv.resize(n, n);
    h2dFdx.resize(n, n);
    dFsum.resize(n, n);
    rhs.resize(3 * n);
    normals.resize(3 * n);

    // State and system.
    acc.resize(3 * n);
    dFdx.resize(n, n);
    dFdv.resize(n, n);
    x.resize(3 * n);
    F.resize(3 * n);
    v.resize(3 * n);
    A.resize(n, n);
    M.resize(n, n);

    // At rest on the grid.
    for (int k = 0; k < 3 * n; ++k) {
        const Vek3& vertex = *mesh.vertices[k / 3];
        const float coordinate[3] = {vertex.x, vertex.y, vertex.z};
        x(k) = coordinate[k % 3];
        v(k) = 0.0;
        F(k) = 0.0;
    }
}
