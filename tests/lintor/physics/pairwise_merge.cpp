// The mesh merge as first written, comparing all pairs in order. It is
// quadratic, and kept as the oracle of the keyed merge in TriMesh.
#include "pairwise_merge.h"

#include <vector>

namespace {

int renumberEdge(const std::vector<int>& k, int edge) {
    return edge == -1 ? -1 : k[edge];
}

}  // namespace

void buildPairwise(TriMesh& mesh, Vek3* const* corners, int count) {
    // Soup: every corner a vertex of its own, every side an edge of its
    // own; the three edges of a triangle link into a cycle.
    for (int t = 0; t < count; ++t) {
        Vek3* c0 = corners[3 * t];
        Vek3* c1 = corners[3 * t + 1];
        Vek3* c2 = corners[3 * t + 2];
        const int i0 = mesh.addVertex(c0);
        const int i1 = mesh.addVertex(c1);
        const int i2 = mesh.addVertex(c2);
        const int E = mesh.edgeCount;
        const int face = mesh.addTriangle(new Triangle(i0, i1, i2, E, E + 1, E + 2));
        mesh.addEdge(new Spring(i0, i1, face, -1, E + 2, -1, E + 1, -1, distance(*c0, *c1)));
        mesh.addEdge(new Spring(i1, i2, face, -1, E, -1, E + 2, -1, distance(*c1, *c2)));
        mesh.addEdge(new Spring(i2, i0, face, -1, E + 1, -1, E, -1, distance(*c2, *c0)));
    }

    // Vertex merge: survivors keep their order, so a particle's number is
    // the order of first appearance of its position.
    {
        const int V = mesh.vertexCount;
        std::vector<int> m(V);
        std::vector<bool> removed(V, false);
        for (int i = 0; i < V; ++i) {
            m[i] = i;
        }
        for (int f = 0; f < V; ++f) {
            for (int g = f + 1; g < V; ++g) {
                if (!removed[g] && TriMesh::sameVertex(*mesh.vertices[f], *mesh.vertices[g])) {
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
        Vek3** kept = new Vek3*[mesh.vertexCapacity];
        int keptCount = 0;
        for (int i = 0; i < V; ++i) {
            if (removed[i]) {
                delete mesh.vertices[i];
            } else {
                kept[keptCount++] = mesh.vertices[i];
            }
        }
        delete[] mesh.vertices;
        mesh.vertices = kept;
        mesh.vertexCount = keptCount;
        for (int t = 0; t < mesh.triangleCount; ++t) {
            Triangle& tri = *mesh.triangles[t];
            tri.p0 = m[tri.p0];
            tri.p1 = m[tri.p1];
            tri.p2 = m[tri.p2];
        }
        for (int e = 0; e < mesh.edgeCount; ++e) {
            mesh.edges[e]->a = m[mesh.edges[e]->a];
            mesh.edges[e]->b = m[mesh.edges[e]->b];
        }
    }

    // Edge merge: a shared edge keeps its first occurrence and takes the
    // other occurrence's face as its second side.
    {
        const int E = mesh.edgeCount;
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
                Spring& first = *mesh.edges[a];
                const Spring& second = *mesh.edges[b];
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
        for (int t = 0; t < mesh.triangleCount; ++t) {
            Triangle& tri = *mesh.triangles[t];
            tri.e0 = k[tri.e0];
            tri.e1 = k[tri.e1];
            tri.e2 = k[tri.e2];
        }
        for (int e = 0; e < E; ++e) {
            if (removed[e]) {
                continue;
            }
            Spring& s = *mesh.edges[e];
            s.prev1 = renumberEdge(k, s.prev1);
            s.prev2 = renumberEdge(k, s.prev2);
            s.next1 = renumberEdge(k, s.next1);
            s.next2 = renumberEdge(k, s.next2);
        }
        Spring** kept = new Spring*[mesh.edgeCapacity];
        int keptCount = 0;
        for (int e = 0; e < E; ++e) {
            if (removed[e]) {
                delete mesh.edges[e];
            } else {
                kept[keptCount++] = mesh.edges[e];
            }
        }
        delete[] mesh.edges;
        mesh.edges = kept;
        mesh.edgeCount = keptCount;
    }
}
