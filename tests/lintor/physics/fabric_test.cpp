// Construction of the sheet: counts, numbering, positions, springs, filter.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet.h"

namespace {

// Grid point (i, j) as the construction computes it.
Vek3 gridPoint(int i, int j, int n = GRID_N) {
    // Dividing by n rather than n - 1 leaves the last row one cell short of the full size: with 20
    // points a side the spacing is 0.275 and the far corner lies at 19 * 0.275 = 5.225.
    const float spacing = kSheetSize / n;
    return Vek3(spacing * static_cast<float>(j), spacing * static_cast<float>(i), -0.1f);
}

// The first two rows are numbered in alternation, column by column: (0, 0) is 0, (1, 0) is 1, (0,
// 1) is 2. From row 2 on the order is row by row, so with n = 20 point (2, 0) is 40 and (19, 19)
// is 40 + 20 * 17 + 19 = 399.
int particleOf(int i, int j, int n = GRID_N) {
    return i < 2 ? 2 * j + i : 2 * n + n * (i - 2) + j;
}

TEST(FabricTest, TheSheetHasItsParticlesSpringsAndTrianglesAtRest) {
    const auto sheet = freshSheet();
    const Fabric& f = *sheet;
    ASSERT_EQ(f.mesh.vertexCount, 400);
    // Two triangles for each of the 19 * 19 cells.
    EXPECT_EQ(f.mesh.triangleCount, 722);
    ASSERT_EQ(f.mesh.edgeCount, 2850);
    EXPECT_EQ(fixedCount, 40);
    EXPECT_EQ(f.w, 1.0);
    EXPECT_EQ(f.time, 0.0);

    int kinds[3] = {0, 0, 0};
    int lastKindSeen = STRETCH;
    for (int e = 0; e < f.mesh.edgeCount; ++e) {
        const Spring& s = *f.mesh.edges[e];
        ++kinds[s.kind];
        // Stretch, then shear, then bend.
        const int rank[3] = {0, 2, 1};
        // Equal ranks pass, so each kind must form one unbroken run; the table is indexed by the
        // kind's value.
        EXPECT_GE(rank[s.kind], rank[lastKindSeen]) << e;
        lastKindSeen = s.kind;
        const double rest = distance(*f.mesh.vertices[s.a], *f.mesh.vertices[s.b]);
        EXPECT_EQ(s.rest, rest) << e;
        // The rest length must survive a round trip through float, which shows it was rounded to
        // single precision.
        EXPECT_EQ(static_cast<double>(static_cast<float>(s.rest)), s.rest);
        // A bend spring spans two cells, the other kinds one. Along the grid that gives 0.55 or
        // 0.275, across it sqrt(2) times as much.
        const double cell = s.kind == BEND ? 0.55 : 0.275;
        const bool straight = std::abs(s.rest - cell) < 1e-6;
        const bool diagonal = std::abs(s.rest - cell * std::sqrt(2.0)) < 1e-6;
        EXPECT_TRUE(straight || diagonal) << e << " rest " << s.rest;
    }
    // 2 * 20 * 19 = 760 sides along the grid plus one diagonal in each of 361 cells; the other
    // diagonal is the shear spring. Bend has 2 * 20 * 18 = 720 straight and 2 * 18 * 18 = 648
    // diagonal springs.
    EXPECT_EQ(kinds[STRETCH], 1121);
    EXPECT_EQ(kinds[SHEAR], 361);
    EXPECT_EQ(kinds[BEND], 1368);

    ASSERT_EQ(f.x.size, 1200);
    for (int i = 0; i < GRID_N; ++i) {
        for (int j = 0; j < GRID_N; ++j) {
            const int p = particleOf(i, j);
            const Vek3 expected = gridPoint(i, j);
            // Exact equality works because the expected float is widened to double without loss.
            ASSERT_EQ(f.x(3 * p), static_cast<double>(expected.x)) << i << "," << j;
            ASSERT_EQ(f.x(3 * p + 1), static_cast<double>(expected.y)) << i << "," << j;
            ASSERT_EQ(f.x(3 * p + 2), static_cast<double>(expected.z)) << i << "," << j;
        }
    }
    for (const Array* a : {&f.v, &f.F, &f.acc, &f.rhs, &f.normals}) {
        ASSERT_EQ(a->size, 1200);
        for (int k = 0; k < a->size; ++k) {
            ASSERT_EQ((*a)(k), 0.0);
        }
    }
    // A few positions spelled out: particles 0, 1, 2, 40 and 399.
    const double expected[][4] = {{0, 0, 0, -0.1f},
                                  {1, 0, 0.275f, -0.1f},
                                  {2, 0.275f, 0, -0.1f},
                                  {40, 0, 0.55f, -0.1f},
                                  {399, 5.225f, 5.225f, -0.1f}};
    for (const auto& e : expected) {
        const int p = static_cast<int>(e[0]);
        // The decimal literals may differ in the last bits from the computed multiples of the
        // spacing, so x and y get a tolerance of a few float steps, while z is compared exactly.
        EXPECT_FLOAT_EQ(static_cast<float>(f.x(3 * p)), static_cast<float>(e[1])) << p;
        EXPECT_FLOAT_EQ(static_cast<float>(f.x(3 * p + 1)), static_cast<float>(e[2])) << p;
        EXPECT_EQ(f.x(3 * p + 2), e[3]) << p;
    }
}

TEST(FabricTest, TheFilterHoldsTheFirstTwoRowsAndFreesTheRest) {
    const auto sheet = freshSheet();
    const SMatrise& filter = sheet->filter;
    ASSERT_EQ(filter.nRows, 400);
    for (int p = 0; p < 400; ++p) {
        const SNode* node = filter.rows[p];
        ASSERT_NE(node, nullptr);
        // A row holds its diagonal block and nothing else, so the filter never mixes particles.
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(node->col, p);
        // A zero block wipes out a particle's vector and an identity block leaves it alone. The
        // limit p < 40 covers both fixed rows because the numbering puts them first.
        const Mat3 expected = p < 40 ? Mat3::zero() : Mat3::identity();
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(node->block.m[k], expected.m[k]) << p;
        }
    }
}

TEST(FabricTest, ConstructionReportsItsProgress) {
    auto f = std::make_unique<Fabric>();
    // Capture has to start before init(), which prints the messages.
    testing::internal::CaptureStdout();
    f->init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Er kommet til 1\nEr kommet til 3\nEr kommet til 4\n");
}

TEST(FabricTest, OtherGridSizesKeepTheSameLayout) {
    GlobalsGuard guard;
    // Size 2 is the smallest case: all 4 particles are fixed and the bend count is 0. Size 3 is
    // the first with bend springs.
    for (int n : {2, 3, 7}) {
        SCOPED_TRACE(n);
        const auto sheet = freshSheet(n);
        const Fabric& f = *sheet;
        // The position loop below indexes by n * n particles, so a wrong count stops the test
        // here.
        ASSERT_EQ(f.mesh.vertexCount, n * n);
        EXPECT_EQ(fixedCount, 2 * n);
        EXPECT_EQ(f.mesh.triangleCount, 2 * (n - 1) * (n - 1));
        // For n = 3 this is 12 + 4 = 16, with 4 shear and 6 + 2 = 8 bend springs, 28 edges in all.
        const int stretch = 2 * n * (n - 1) + (n - 1) * (n - 1);
        const int shear = (n - 1) * (n - 1);
        const int bend = 2 * n * (n - 2) + 2 * (n - 2) * (n - 2);
        EXPECT_EQ(f.mesh.edgeCount, stretch + shear + bend);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int p = particleOf(i, j, n);
                EXPECT_EQ(f.x(3 * p), static_cast<double>(gridPoint(i, j, n).x));
                EXPECT_EQ(f.x(3 * p + 1), static_cast<double>(gridPoint(i, j, n).y));
            }
        }
    }
}

}  // namespace
