// TriMesh: merging a triangle soup into shared vertices and edges.
#include "lintor/physics/tri_mesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "sheet.h"

namespace {

// Two triangles sharing the side (1, 0, 0)-(0, 1, 0), every corner its own
// object; `shift` moves the second triangle's copy of (1, 0, 0) along x.
std::vector<Vek3*> twoTriangles(float shift) {
    return {new Vek3(0, 0, 0), new Vek3(1, 0, 0),         new Vek3(0, 1, 0),
            new Vek3(0, 1, 0), new Vek3(1 + shift, 0, 0), new Vek3(1, 1, 0)};
}

TEST(TriMeshTest, TwoTrianglesSharingASideGiveFiveEdges) {
    GlobalsGuard guard;
    currentKind = STRETCH;
    TriMesh mesh;
    const std::vector<Vek3*> soup = twoTriangles(0.0f);
    mesh.buildFromTriangles(soup.data(), 2);
    ASSERT_EQ(mesh.vertexCount, 4);
    ASSERT_EQ(mesh.triangleCount, 2);
    ASSERT_EQ(mesh.edgeCount, 5);

    // Numbering is the order of first appearance.
    EXPECT_EQ(mesh.vertices[3]->y, 1.0f);
    EXPECT_EQ(mesh.vertices[3]->x, 1.0f);
    const Triangle& second = *mesh.triangles[1];
    EXPECT_EQ(second.p0, 2);
    EXPECT_EQ(second.p1, 1);
    EXPECT_EQ(second.p2, 3);

    int shared = 0;
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const Spring& s = *mesh.edges[e];
        EXPECT_EQ(s.kind, STRETCH);
        if (s.face2 != -1) {
            ++shared;
            EXPECT_EQ(s.face1, 0);
            EXPECT_EQ(s.face2, 1);
            // First occurrence kept: the first triangle's e1, from 1 to 2.
            EXPECT_EQ(s.a, 1);
            EXPECT_EQ(s.b, 2);
            EXPECT_EQ(second.e0, e);
            EXPECT_EQ(mesh.triangles[0]->e1, e);
        }
    }
    EXPECT_EQ(shared, 1);
}

TEST(TriMeshTest, CornersMergeWithinTheTolerance) {
    const struct {
        float shift;
        int vertices;
        int edges;
    } cases[] = {{0.0000005f, 4, 5}, {-0.0000005f, 4, 5}, {0.00001f, 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        TriMesh mesh;
        const std::vector<Vek3*> soup = twoTriangles(c.shift);
        mesh.buildFromTriangles(soup.data(), 2);
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        EXPECT_EQ(mesh.edgeCount, c.edges);
    }
}

TEST(TriMeshTest, FindVertexReturnsTheFirstMatchOrMinusOne) {
    TriMesh mesh;
    mesh.addVertex(new Vek3(1, 2, 3));
    mesh.addVertex(new Vek3(4, 5, 6));
    mesh.addVertex(new Vek3(4, 5, 6));
    EXPECT_EQ(mesh.findVertex(Vek3(4, 5, 6)), 1);
    EXPECT_EQ(mesh.findVertex(Vek3(1, 2, 3.0000005f)), 0);
    EXPECT_EQ(mesh.findVertex(Vek3(1, 2, 3.00001f)), -1);
    EXPECT_EQ(mesh.findVertex(Vek3(0, 0, 0)), -1);
}

TEST(TriMeshTest, FullArraysDoubleAndKeepTheirEntries) {
    TriMesh mesh;
    for (int k = 0; k < 1001; ++k) {
        EXPECT_EQ(mesh.addVertex(new Vek3(static_cast<float>(k), 0, 0)), k);
        EXPECT_EQ(mesh.addEdge(new Spring(k, k, -1, -1, -1, -1, -1, -1, k)), k);
        EXPECT_EQ(mesh.addTriangle(new Triangle(k, k, k, k, k, k)), k);
    }
    EXPECT_EQ(mesh.vertexCapacity, 2000);
    EXPECT_EQ(mesh.edgeCapacity, 2000);
    EXPECT_EQ(mesh.triangleCapacity, 2000);
    for (int k = 0; k < 1001; ++k) {
        ASSERT_EQ(mesh.vertices[k]->x, static_cast<float>(k));
        ASSERT_EQ(mesh.edges[k]->rest, k);
        ASSERT_EQ(mesh.triangles[k]->p0, k);
    }
}

TEST(TriMeshTest, EverySheetTriangleAndLinkIsConsistent) {
    const auto sheet = freshSheet();
    const TriMesh& mesh = sheet->mesh;
    auto joins = [&](int e, int p, int q) {
        const Spring& s = *mesh.edges[e];
        return (s.a == p && s.b == q) || (s.a == q && s.b == p);
    };
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = *mesh.triangles[t];
        EXPECT_TRUE(joins(tri.e0, tri.p0, tri.p1)) << t;
        EXPECT_TRUE(joins(tri.e1, tri.p1, tri.p2)) << t;
        EXPECT_TRUE(joins(tri.e2, tri.p2, tri.p0)) << t;
    }
    int boundary = 0;
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const Spring& s = *mesh.edges[e];
        for (int link : {s.prev1, s.prev2, s.next1, s.next2}) {
            EXPECT_TRUE(link >= -1 && link < mesh.edgeCount) << e;
        }
        if (s.kind == STRETCH) {
            EXPECT_GE(s.face1, 0);
            EXPECT_EQ(s.face2 == -1, s.prev2 == -1);
            boundary += s.face2 == -1;
        } else {
            EXPECT_EQ(s.face1, -1);
            EXPECT_EQ(s.next1, -1);
        }
    }
    EXPECT_EQ(boundary, 4 * (GRID_N - 1));
}

}  // namespace
