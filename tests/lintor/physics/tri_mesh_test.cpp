// TriMesh: merging a triangle soup into shared vertices and edges.
#include "lintor/physics/tri_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "pairwise_merge.h"
#include "sheet.h"

namespace {

// Two triangles sharing the side (1, 0, 0)-(0, 1, 0), every corner its own
// object; `shift` moves the second triangle's copy of (1, 0, 0) along x.
std::vector<Vek3*> twoTriangles(float shift) {
    // The second triangle runs through the shared side in the opposite direction to the first, so
    // a merge that compared directed sides would miss it. The shared side is e1 of the first
    // triangle and e0 of the second.
    return {new Vek3(0, 0, 0), new Vek3(1, 0, 0),         new Vek3(0, 1, 0),
            new Vek3(0, 1, 0), new Vek3(1 + shift, 0, 0), new Vek3(1, 1, 0)};
}

// Six corners merge into four vertices, and six sides with one in common leave five edges.
TEST(TriMeshTest, TwoTrianglesSharingASideGiveFiveEdges) {
    GlobalsGuard guard;
    // New springs take their kind from this global, so it has to be set before the build.
    currentKind = STRETCH;
    TriMesh mesh;
    const std::vector<Vek3*> soup = twoTriangles(0.0f);
    // The count is in triangles; the array holds three corners for each.
    mesh.buildFromTriangles(soup.data(), 2);
    ASSERT_EQ(mesh.vertexCount, 4);
    ASSERT_EQ(mesh.triangleCount, 2);
    ASSERT_EQ(mesh.edgeCount, 5);

    // Numbering is the order of first appearance.
    EXPECT_EQ(mesh.vertices[3]->y, 1.0f);
    // Vertex 3 is the sixth corner, (1, 1, 0), the only one of the second triangle not seen
    // before.
    EXPECT_EQ(mesh.vertices[3]->x, 1.0f);
    const Triangle& second = *mesh.triangles[1];
    // The corners (0, 1, 0) and (1, 0, 0) were numbered 2 and 1 in the first triangle and keep
    // those numbers here.
    EXPECT_EQ(second.p0, 2);
    EXPECT_EQ(second.p1, 1);
    EXPECT_EQ(second.p2, 3);

    int shared = 0;
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const Spring& s = *mesh.edges[e];
        EXPECT_EQ(s.kind, STRETCH);
        // A face2 of -1 marks a side with a single triangle, so this selects the inner edge.
        if (s.face2 != -1) {
            ++shared;
            EXPECT_EQ(s.face1, 0);
            EXPECT_EQ(s.face2, 1);
            // First occurrence kept: the first triangle's e1, from 1 to 2.
            EXPECT_EQ(s.a, 1);
            EXPECT_EQ(s.b, 2);
            // The second triangle goes from 2 to 1 yet refers to the edge stored as 1 to 2;
            // triangles do not record the direction.
            EXPECT_EQ(second.e0, e);
            EXPECT_EQ(mesh.triangles[0]->e1, e);
        }
    }
    EXPECT_EQ(shared, 1);
}

// Shifts of 5e-7 either way still merge and 1e-5 does not. Floats just above 1 are about 1.2e-7
// apart, so the small shift survives the addition in twoTriangles. An unmerged corner costs one
// more vertex and splits the shared side into two edges.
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

// The sheet's triangle soup as the cloth builds it: an N x N grid over
// kSheetSize in float arithmetic, two triangles per quad of fresh corner copies.
std::vector<Vek3*> sheetSoup(int N) {
    // Positions are computed from the indices alone, so every copy of a grid point has the same
    // bits. The result holds 6 * (N - 1) * (N - 1) corners: 6 for N = 2 and 5046 for N = 30.
    const float spacing = kSheetSize / N;
    auto point = [&](int i, int j) {
        return Vek3(spacing * static_cast<float>(j), spacing * static_cast<float>(i), -0.1f);
    };
    std::vector<Vek3*> soup;
    for (int i = 1; i < N; ++i) {
        for (int j = 1; j < N; ++j) {
            // Both triangles use the diagonal from (i, j - 1) to (i - 1, j), which becomes an edge
            // shared within the quad.
            for (const Vek3& corner : {point(i - 1, j - 1), point(i, j - 1), point(i - 1, j),
                                       point(i, j - 1), point(i, j), point(i - 1, j)}) {
                soup.push_back(new Vek3(corner));
            }
        }
    }
    return soup;
}

// Gives the second merge corner objects of its own, so the two meshes never work on the same
// pointers.
std::vector<Vek3*> copyOf(const std::vector<Vek3*>& soup) {
    std::vector<Vek3*> copy;
    for (const Vek3* corner : soup) {
        copy.push_back(new Vek3(*corner));
    }
    return copy;
}

// Comparing bytes lets two equal NaNs pass and tells 0 from -0; == would do neither.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every vertex, triangle and edge field of the keyed merge equals the
// pairwise merge's.
void expectSameMesh(const TriMesh& keyed, const TriMesh& pairwise) {
    // The counts are asserted first because a failed ASSERT leaves the function, which keeps the
    // loops below from indexing past the end of the smaller mesh.
    ASSERT_EQ(keyed.vertexCount, pairwise.vertexCount);
    ASSERT_EQ(keyed.triangleCount, pairwise.triangleCount);
    ASSERT_EQ(keyed.edgeCount, pairwise.edgeCount);
    for (int k = 0; k < keyed.vertexCount; ++k) {
        const Vek3& a = *keyed.vertices[k];
        const Vek3& b = *pairwise.vertices[k];
        ASSERT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z)) << k;
    }
    for (int t = 0; t < keyed.triangleCount; ++t) {
        const Triangle& a = *keyed.triangles[t];
        const Triangle& b = *pairwise.triangles[t];
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces. Comparing whole vectors prints all the indices of a triangle on failure.
        ASSERT_EQ((std::vector<int>{a.p0, a.p1, a.p2, a.e0, a.e1, a.e2}),
                  (std::vector<int>{b.p0, b.p1, b.p2, b.e0, b.e1, b.e2}))
            << t;
    }
    for (int e = 0; e < keyed.edgeCount; ++e) {
        const Spring& a = *keyed.edges[e];
        const Spring& b = *pairwise.edges[e];
        ASSERT_EQ((std::vector<int>{a.a, a.b, a.face1, a.face2, a.prev1, a.prev2, a.next1, a.next2,
                                    a.kind}),
                  (std::vector<int>{b.a, b.b, b.face1, b.face2, b.prev1, b.prev2, b.next1, b.next2,
                                    b.kind}))
            << e;
        // Compared as bytes so that a NaN rest length on both sides counts as equal.
        ASSERT_EQ(std::memcmp(&a.rest, &b.rest, sizeof a.rest), 0) << e;
    }
}

void expectMergesAgree(const std::vector<Vek3*>& soup) {
    // The copy is taken before either merge runs, so both start from the same untouched corners.
    std::vector<Vek3*> second = copyOf(soup);
    TriMesh keyed;
    TriMesh pairwise;
    keyed.buildFromTriangles(soup.data(), static_cast<int>(soup.size() / 3));
    buildPairwise(pairwise, second.data(), static_cast<int>(second.size() / 3));
    expectSameMesh(keyed, pairwise);
}

TEST(TriMeshTest, KeyedMergeEqualsPairwiseMergeOnEverySheetUpTo30) {
    // N = 2 is the smallest grid with a quad. A failed ASSERT in the helper ends only that
    // comparison, and the loop goes on with the next N, which the trace names.
    for (int N = 2; N <= 30; ++N) {
        SCOPED_TRACE(N);
        expectMergesAgree(sheetSoup(N));
    }
}

// Random soups whose corners come from a few positions: along x they sit a
// fraction of the tolerance to one tolerance apart, so merges chain (each
// corner within the tolerance of the next but not of the one before), sides
// are shared by two, three or more triangles, and triangles degenerate; a
// few coordinates are NaN, infinite or huge.
TEST(TriMeshTest, KeyedMergeEqualsPairwiseMergeOnAwkwardSoups) {
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3e38f, 1e7f};
    // Around 2e-5 m (a face of the merge's position grid) or 0.5 m.
    std::mt19937 random(12345);
    // Even rounds work around 2e-5 and odd ones around 0.5, where floats are much coarser.
    for (int round = 0; round < 300; ++round) {
        const float middle = round % 2 == 0 ? 2e-5f : 0.5f;
        SCOPED_TRACE(round);
        // round % 5 gives steps of 0.3, 0.5, 0.7, 0.9 and 1.1 times 1e-6. With 0.7, neighbouring
        // positions are 0.7e-6 apart and those two steps apart 1.4e-6.
        const float step = (0.3f + 0.2f * static_cast<float>(round % 5)) * 1e-6f;
        std::uniform_int_distribution<int> along(0, 4);
        std::uniform_int_distribution<int> row(0, 1);
        std::uniform_int_distribution<int> rare(0, 30);
        std::vector<Vek3> positions;
        for (int k = 0; k < 8; ++k) {
            // Five of the 31 possible picks index the special values, so about one position in six
            // gets an awkward z and the rest get 0.
            const int pick = rare(random);
            const float z = pick < static_cast<int>(std::size(special)) ? special[pick] : 0.0f;
            // The draw from 0 to 4 is shifted to -2 to 2, so positions lie on both sides of the
            // middle.
            positions.emplace_back(middle + static_cast<float>(along(random) - 2) * step,
                                   static_cast<float>(row(random)), z);
        }
        std::uniform_int_distribution<int> corner(0, static_cast<int>(positions.size()) - 1);
        std::vector<Vek3*> soup;
        // Between 1 and 30 triangles, thus 3 to 90 corners, drawn from only eight positions:
        // repeats are certain in all but the smallest soups.
        const int triangles = 1 + round % 30;
        for (int k = 0; k < 3 * triangles; ++k) {
            soup.push_back(new Vek3(positions[corner(random)]));
        }
        expectMergesAgree(soup);
    }
}

TEST(TriMeshTest, FindVertexReturnsTheFirstMatchOrMinusOne) {
    TriMesh mesh;
    // addVertex does not merge, which is how two equal vertices, 1 and 2, can exist side by side
    // for the lookup.
    mesh.addVertex(new Vek3(1, 2, 3));
    mesh.addVertex(new Vek3(4, 5, 6));
    mesh.addVertex(new Vek3(4, 5, 6));
    EXPECT_EQ(mesh.findVertex(Vek3(4, 5, 6)), 1);
    EXPECT_EQ(mesh.findVertex(Vek3(1, 2, 3.0000005f)), 0);
    EXPECT_EQ(mesh.findVertex(Vek3(1, 2, 3.00001f)), -1);
    EXPECT_EQ(mesh.findVertex(Vek3(0, 0, 0)), -1);
    const std::vector<Vek3> points = {Vek3(4, 5, 6), Vek3(1, 2, 3.0000005f), Vek3(1, 2, 3.00001f),
                                      Vek3(0, 0, 0)};
    // The batch lookup answers in the order of the points and agrees with the single lookups
    // above.
    EXPECT_EQ(mesh.findVertices(points), (std::vector<int>{1, 0, -1, -1}));
}

TEST(TriMeshTest, FullArraysDoubleAndKeepTheirEntries) {
    TriMesh mesh;
    // The 1001st entry is the one that no longer fits in 1000 places; a single doubling then gives
    // the 2000 expected below.
    for (int k = 0; k < 1001; ++k) {
        EXPECT_EQ(mesh.addVertex(new Vek3(static_cast<float>(k), 0, 0)), k);
        EXPECT_EQ(mesh.addEdge(new Spring(k, k, -1, -1, -1, -1, -1, -1, k)), k);
        EXPECT_EQ(mesh.addTriangle(new Triangle(k, k, k, k, k, k)), k);
    }
    EXPECT_EQ(mesh.vertexCapacity, 2000);
    EXPECT_EQ(mesh.edgeCapacity, 2000);
    EXPECT_EQ(mesh.triangleCapacity, 2000);
    // Read back after the growth, so an entry lost or moved while the arrays were enlarged would
    // show.
    for (int k = 0; k < 1001; ++k) {
        ASSERT_EQ(mesh.vertices[k]->x, static_cast<float>(k));
        ASSERT_EQ(mesh.edges[k]->rest, k);
        ASSERT_EQ(mesh.triangles[k]->p0, k);
    }
}

TEST(TriMeshTest, EverySheetTriangleAndLinkIsConsistent) {
    const auto sheet = freshSheet();
    const TriMesh& mesh = sheet->mesh;
    // Accepts either direction, since a shared edge is stored as its first triangle runs through
    // it.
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
            // -1 stands for no neighbour; anything else must be a valid edge index.
            EXPECT_TRUE(link >= -1 && link < mesh.edgeCount) << e;
        }
        if (s.kind == STRETCH) {
            EXPECT_GE(s.face1, 0);
            // The second pair of links belongs to the second face, so both are absent on the rim.
            EXPECT_EQ(s.face2 == -1, s.prev2 == -1);
            boundary += s.face2 == -1;
        } else {
            // Springs of the other kinds are not sides of triangles and carry neither faces nor
            // links.
            EXPECT_EQ(s.face1, -1);
            EXPECT_EQ(s.next1, -1);
        }
    }
    // Each of the four rims of an N x N grid has N - 1 sides: a 3 x 3 grid would give 4 * 2 = 8.
    EXPECT_EQ(boundary, 4 * (GRID_N - 1));
}

}  // namespace
