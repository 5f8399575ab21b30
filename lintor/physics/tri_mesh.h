// TriMesh: turns a soup of triangles, each with three separately allocated
// corners, into an indexed mesh of unique vertices, triangles that refer to
// vertices and edges by index, and unique edges that know the faces on both
// sides.
//
// The order in which vertices survive the merge is the particle numbering of
// the simulation, and the edge list is the one list of all springs: the mesh
// edges become the stretch springs, and the cloth appends its shear and bend
// springs to the same list. The mesh owns every record its arrays point to.
#pragma once

#include <vector>

#include "lintor/physics/constants.h"
#include "lintor/physics/vek3.h"

class Triangle {
  public:
    // Vertex indices in corner order.
    int p0, p1, p2;
    // Edge indices: e0 joins p0-p1, e1 p1-p2, e2 p2-p0 (a shared edge keeps
    // the orientation of its first occurrence, so it may run the other way).
    int e0, e1, e2;
    // Not maintained by the simulation.
    Vek3 normal;

    Triangle(int p0, int p1, int p2, int e0, int e1, int e2)
        : p0(p0), p1(p1), p2(p2), e0(e0), e1(e1), e2(e2) {}
};

class Spring {
  public:
    double rest;  // rest length, metres
    // Neighbouring edges around face1 and face2; -1 if none.
    int prev1, prev2, next1, next2;
    int a, b;  // the two particles
    // Triangles on either side; -1 if none (face2 is -1 on the boundary and
    // for springs that are no mesh edge).
    int face1, face2;
    int kind;  // SpringKind, taken from currentKind at construction

    Spring(int a, int b, int face1, int face2, int prev1, int prev2, int next1, int next2,
           double rest);
};

class TriMesh {
  public:
    Triangle** triangles;
    Spring** edges;
    Vek3** vertices;
    int triangleCount = 0;
    int edgeCount = 0;
    int vertexCount = 0;
    int vertexCapacity = kInitialCapacity;
    int edgeCapacity = kInitialCapacity;
    int triangleCapacity = kInitialCapacity;

    TriMesh();
    ~TriMesh();
    TriMesh(const TriMesh&) = delete;
    TriMesh& operator=(const TriMesh&) = delete;

    // Append and return the new index; a full array doubles its capacity.
    int addVertex(Vek3* vertex);
    int addEdge(Spring* edge);
    int addTriangle(Triangle* triangle);

    // True when every coordinate of q lies within 0.000001 of p's.
    static bool sameVertex(const Vek3& p, const Vek3& q);
    // The smallest index of a vertex at p's position, or -1.
    int findVertex(const Vek3& p) const;
    // findVertex of every point, looked up in one index of the vertices.
    std::vector<int> findVertices(const std::vector<Vek3>& points) const;

    // Builds the mesh from count triangles whose three heap corners are
    // corners[3t], corners[3t + 1], corners[3t + 2], taking ownership of the
    // corners (merged duplicates are deleted). Called once, on an empty mesh.
    void buildFromTriangles(Vek3* const* corners, int count);

  private:
    static constexpr int kInitialCapacity = 1000;

    void addSoup(Vek3* const* corners, int count);
    void mergeVertices();
    void mergeEdges();
};
