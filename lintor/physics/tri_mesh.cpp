// Mesh construction: the triangle soup, the vertex merge that fixes the
// particle numbering, and the edge merge that leaves one spring per mesh edge.
// Both merges compare all pairs; they run once, at start-up.
#include "lintor/physics/tri_mesh.h"

#include <vector>

#include "lintor/physics/constants.h"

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

void TriMesh::buildFromTriangles(Vek3* const* corners, int count) {
    // 1. Soup: every corner a vertex of its own, every side an edge of its
    // own; the three edges of a triangle link into a cycle.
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

    // 2. Vertex merge: survivors keep their order, so a particle's number is
    // the order of first appearance of its position.
    {
        const int V = vertexCount;
        std::vector<int> m(V);
        std::vector<bool> removed(V, false);
        for (int i = 0; i < V; ++i) {
            m[i] = i;
        }
        for (int f = 0; f < V; ++f) {
            for (int g = f + 1; g < V; ++g) {
                if (!removed[g] && sameVertex(*vertices[f], *vertices[g])) {
                    m[g] = m[f];
                    for (int h = g + 1; h < V; ++h) {
                        if (!removed[h]) {
                            --m[h];
                        }
                    }
                    removed[g] = true;
                }
            }
        }
        Vek3** kept = new Vek3*[vertexCapacity];
        int keptCount = 0;
        for (int i = 0; i < V; ++i) {
            if (removed[i]) {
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
            tri.p0 = m[tri.p0];
            tri.p1 = m[tri.p1];
            tri.p2 = m[tri.p2];
        }
        for (int e = 0; e < edgeCount; ++e) {
            edges[e]->a = m[edges[e]->a];
            edges[e]->b = m[edges[e]->b];
        }
    }

    // 3. Edge merge: a shared edge keeps its first occurrence and takes the
    // other occurrence's face as its second side.
    {
        const int E = edgeCount;
        std::vector<int> k(E);
        std::vector<bool> removed(E, false);
        for (int i = 0; i < E; ++i) {
            k[i] = i;
        }
        for (int a = 0; a < E; ++a) {
            for (int b = a + 1; b < E; ++b) {
                if (removed[b]) {
                    continue;
                }
                Spring& first = *edges[a];
                const Spring& second = *edges[b];
                const bool joined = (first.a == second.a && first.b == second.b) ||
                                    (first.a == second.b && first.b == second.a);
                if (!joined) {
                    continue;
                }
                removed[b] = true;
                k[b] = k[a];
                first.face2 = second.face1;
                first.prev2 = second.prev1;
                first.next2 = second.next1;
                for (int f = b + 1; f < E; ++f) {
                    if (!removed[f]) {
                        --k[f];
                    }
                }
                break;
            }
        }
        for (int t = 0; t < triangleCount; ++t) {
            Triangle& tri = *triangles[t];
            tri.e0 = k[tri.e0];
            tri.e1 = k[tri.e1];
            tri.e2 = k[tri.e2];
        }
        for (int e = 0; e < E; ++e) {
            if (removed[e]) {
                continue;
            }
            Spring& s = *edges[e];
            s.prev1 = renumberEdge(k, s.prev1);
            s.prev2 = renumberEdge(k, s.prev2);
            s.next1 = renumberEdge(k, s.next1);
            s.next2 = renumberEdge(k, s.next2);
        }
        Spring** kept = new Spring*[edgeCapacity];
        int keptCount = 0;
        for (int e = 0; e < E; ++e) {
            if (removed[e]) {
                delete edges[e];
            } else {
                kept[keptCount++] = edges[e];
            }
        }
        delete[] edges;
        edges = kept;
        edgeCount = keptCount;
    }
}
