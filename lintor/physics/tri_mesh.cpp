// Mesh construction: the triangle soup, the vertex merge that fixes the
// particle numbering, and the edge merge that leaves one spring per mesh edge.
// Both merges look up candidates by key (a grid of positions, the pair of
// ends) and give the numbering that comparing all pairs in order gives.
#include "lintor/physics/tri_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// Coordinates closer than this are one vertex.
constexpr float kSameVertexTolerance = 0.000001f;

// Appends to an owned pointer array, doubling it when full.
template <typename T>
int append(T**& array, int& count, int& capacity, T* item) {
    if (count == capacity) {
        T** grown = new T*[2 * capacity];
        for (int k = 0; k < count; ++k) {
            grown[k] = array[k];
        }
        delete[] array;
        array = grown;
        capacity *= 2;
    }
    array[count] = item;
    return count++;
}

// Within [p - eps, p + eps]: the lower bound in double, the upper in float.
bool sameCoordinate(float p, float q) {
    const double lower = static_cast<double>(p) - kSameVertexTolerance;
    const float upper = p + kSameVertexTolerance;
    return q >= lower && q <= upper;
}

int renumberEdge(const std::vector<int>& k, int edge) {
    return edge == -1 ? -1 : k[edge];
}

// The unordered pair of an edge's ends.
uint64_t endsKey(int a, int b) {
    const uint32_t low = static_cast<uint32_t>(std::min(a, b));
    const uint32_t high = static_cast<uint32_t>(std::max(a, b));
    return static_cast<uint64_t>(low) << 32 | high;
}

// Positions bucketed in cubes of kCellSize. sameVertex accepts q for p only
// within 2 kSameVertexTolerance of p per coordinate (the upper bound rounds
// to float at most that far up), so every candidate for a point lies in the
// cubes that the box of half-side kReach around it touches: one cube, or a
// few near a cube's face. A NaN coordinate matches nothing and is left out.
class VertexGrid {
  public:
    void add(const Vek3& p, int index) {
        if (hasNaN(p)) {
            return;
        }
        cells_[Cell{cellOf(p.x), cellOf(p.y), cellOf(p.z)}].push_back(index);
    }

    // Calls visit(index) for every added vertex that may match p.
    template <typename Visit>
    void visitNear(const Vek3& p, Visit visit) const {
        if (hasNaN(p)) {
            return;
        }
        for (int64_t x = cellOf(p.x - kReach); x <= cellOf(p.x + kReach); ++x) {
            for (int64_t y = cellOf(p.y - kReach); y <= cellOf(p.y + kReach); ++y) {
                for (int64_t z = cellOf(p.z - kReach); z <= cellOf(p.z + kReach); ++z) {
                    const auto found = cells_.find(Cell{x, y, z});
                    if (found != cells_.end()) {
                        for (int index : found->second) {
                            visit(index);
                        }
                    }
                }
            }
        }
    }

  private:
    static constexpr double kCellSize = 1e-5;
    static constexpr double kReach = 4 * static_cast<double>(kSameVertexTolerance);
    // Cube indices are clamped here (a monotone map, so neighbours stay
    // neighbours); infinite and huge coordinates share the outermost cubes.
    static constexpr double kOutermostCell = 1e15;

    struct Cell {
        int64_t x, y, z;
        bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CellHash {
        size_t operator()(const Cell& c) const {
            uint64_t h = static_cast<uint64_t>(c.x) * 0x9e3779b97f4a7c15u;
            h ^= static_cast<uint64_t>(c.y) + 0x7f4a7c159e3779b9u + (h << 6) + (h >> 2);
            h ^= static_cast<uint64_t>(c.z) + 0x94d049bb133111ebu + (h << 6) + (h >> 2);
            return static_cast<size_t>(h);
        }
    };

    static bool hasNaN(const Vek3& p) {
        return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
    }
    static int64_t cellOf(double coordinate) {
        const double cell = std::clamp(coordinate / kCellSize, -kOutermostCell, kOutermostCell);
        return static_cast<int64_t>(std::floor(cell));
    }

    std::unordered_map<Cell, std::vector<int>, CellHash> cells_;
};

}  // namespace

Spring::Spring(int a, int b, int face1, int face2, int prev1, int prev2, int next1, int next2,
               double rest)
    : rest(rest),
      prev1(prev1),
      prev2(prev2),
      next1(next1),
      next2(next2),
      a(a),
      b(b),
      face1(face1),
      face2(face2),
      kind(currentKind) {}

TriMesh::TriMesh()
    : triangles(new Triangle*[kInitialCapacity]),
      edges(new Spring*[kInitialCapacity]),
      vertices(new Vek3*[kInitialCapacity]) {}

TriMesh::~TriMesh() {
    for (int k = 0; k < triangleCount; ++k) {
        delete triangles[k];
    }
    for (int k = 0; k < edgeCount; ++k) {
        delete edges[k];
    }
    for (int k = 0; k < vertexCount; ++k) {
        delete vertices[k];
    }
    delete[] triangles;
    delete[] edges;
    delete[] vertices;
}

int TriMesh::addVertex(Vek3* vertex) {
    return append(vertices, vertexCount, vertexCapacity, vertex);
}

int TriMesh::addEdge(Spring* edge) {
    return append(edges, edgeCount, edgeCapacity, edge);
}

int TriMesh::addTriangle(Triangle* triangle) {
    return append(triangles, triangleCount, triangleCapacity, triangle);
}

bool TriMesh::sameVertex(const Vek3& p, const Vek3& q) {
    return sameCoordinate(p.x, q.x) && sameCoordinate(p.y, q.y) && sameCoordinate(p.z, q.z);
}

int TriMesh::findVertex(const Vek3& p) const {
    for (int j = 0; j < vertexCount; ++j) {
        if (sameVertex(p, *vertices[j])) {
            return j;
        }
    }
    return -1;
}

std::vector<int> TriMesh::findVertices(const std::vector<Vek3>& points) const {
    VertexGrid grid;
    for (int j = 0; j < vertexCount; ++j) {
        grid.add(*vertices[j], j);
    }
    std::vector<int> found(points.size(), -1);
    for (size_t k = 0; k < points.size(); ++k) {
        grid.visitNear(points[k], [&](int j) {
            if ((found[k] == -1 || j < found[k]) && sameVertex(points[k], *vertices[j])) {
                found[k] = j;
            }
        });
    }
    return found;
}

void TriMesh::buildFromTriangles(Vek3* const* corners, int count) {
    addSoup(corners, count);
    mergeVertices();
    mergeEdges();
}

// Every corner a vertex of its own, every side an edge of its own; the three
// edges of a triangle link into a cycle.
void TriMesh::addSoup(Vek3* const* corners, int count) {
    for (int t = 0; t < count; ++t) {
        Vek3* c0 = corners[3 * t];
        Vek3* c1 = corners[3 * t + 1];
        Vek3* c2 = corners[3 * t + 2];
        const int i0 = addVertex(c0);
        const int i1 = addVertex(c1);
        const int i2 = addVertex(c2);
        const int E = edgeCount;
        const int face = addTriangle(new Triangle(i0, i1, i2, E, E + 1, E + 2));
        addEdge(new Spring(i0, i1, face, -1, E + 2, -1, E + 1, -1, distance(*c0, *c1)));
        addEdge(new Spring(i1, i2, face, -1, E, -1, E + 2, -1, distance(*c1, *c2)));
        addEdge(new Spring(i2, i0, face, -1, E + 1, -1, E, -1, distance(*c2, *c0)));
    }
}

// Vertex g merges into the smallest earlier vertex f with sameVertex(f, g),
// taking f's new number (f's own, or that of the vertex f merged into), and
// survivors are numbered in order: a particle's number is the order of first
// appearance of its position. The grid finds the candidates f; every vertex
// goes into it, merged or not, since a merged f still claims later vertices.
void TriMesh::mergeVertices() {
    const int V = vertexCount;
    std::vector<int> renumbered(V);
    std::vector<bool> merged(V, false);
    VertexGrid grid;
    int survivors = 0;
    for (int g = 0; g < V; ++g) {
        int into = -1;
        grid.visitNear(*vertices[g], [&](int f) {
            if ((into == -1 || f < into) && sameVertex(*vertices[f], *vertices[g])) {
                into = f;
            }
        });
        if (into == -1) {
            renumbered[g] = survivors++;
        } else {
            renumbered[g] = renumbered[into];
            merged[g] = true;
        }
        grid.add(*vertices[g], g);
    }

    Vek3** kept = new Vek3*[vertexCapacity];
    int keptCount = 0;
    for (int i = 0; i < V; ++i) {
        if (merged[i]) {
            delete vertices[i];
        } else {
            kept[keptCount++] = vertices[i];
        }
    }
    delete[] vertices;
    vertices = kept;
    vertexCount = keptCount;
    for (int t = 0; t < triangleCount; ++t) {
        Triangle& tri = *triangles[t];
        tri.p0 = renumbered[tri.p0];
        tri.p1 = renumbered[tri.p1];
        tri.p2 = renumbered[tri.p2];
    }
    for (int e = 0; e < edgeCount; ++e) {
        edges[e]->a = renumbered[edges[e]->a];
        edges[e]->b = renumbered[edges[e]->b];
    }
}

// Edges with the same unordered pair of ends are one edge. Each occurrence
// merges into the one before it, which takes its face as its second side;
// the first occurrence survives, so a shared edge keeps its first
// orientation and the other face. Survivors are numbered in order.
void TriMesh::mergeEdges() {
    const int E = edgeCount;
    std::vector<int> renumbered(E);
    std::vector<bool> merged(E, false);
    std::unordered_map<uint64_t, int> lastOccurrence;
    lastOccurrence.reserve(static_cast<size_t>(E));
    int survivors = 0;
    for (int e = 0; e < E; ++e) {
        const Spring& edge = *edges[e];
        const auto [seen, isFirst] = lastOccurrence.try_emplace(endsKey(edge.a, edge.b), e);
        if (isFirst) {
            renumbered[e] = survivors++;
            continue;
        }
        Spring& before = *edges[seen->second];
        before.face2 = edge.face1;
        before.prev2 = edge.prev1;
        before.next2 = edge.next1;
        renumbered[e] = renumbered[seen->second];
        merged[e] = true;
        seen->second = e;
    }

    for (int t = 0; t < triangleCount; ++t) {
        Triangle& tri = *triangles[t];
        tri.e0 = renumbered[tri.e0];
        tri.e1 = renumbered[tri.e1];
        tri.e2 = renumbered[tri.e2];
    }
    Spring** kept = new Spring*[edgeCapacity];
    int keptCount = 0;
    for (int e = 0; e < E; ++e) {
        if (merged[e]) {
            delete edges[e];
            continue;
        }
        Spring& s = *edges[e];
        s.prev1 = renumberEdge(renumbered, s.prev1);
        s.prev2 = renumberEdge(renumbered, s.prev2);
        s.next1 = renumberEdge(renumbered, s.next1);
        s.next2 = renumberEdge(renumbered, s.next2);
        kept[keptCount++] = &s;
    }
    delete[] edges;
    edges = kept;
    edgeCount = keptCount;
}
