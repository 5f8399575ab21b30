// Vek3 and Mat3: where single precision rounds and where it must not, and
// the 3x3 inversion with its zero-pivot diagnostics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "lintor/physics/mat3.h"
#include "lintor/physics/vek3.h"

namespace {

// True if the value survives the round trip through float. NaN gives false, as it never equals
// itself.
bool isFloat(double v) {
    return static_cast<double>(static_cast<float>(v)) == v;
}

TEST(Vek3Test, DifferencesCrossAndDistanceAgreeWithTheirMirrorImages) {
    const Vek3 a(0.1f, -2.5f, 3.3f);
    const Vek3 b(1.7f, 0.2f, -0.9f);
    // The constructor from two points gives the vector from the first to the second, b - a.
    const Vek3 ab(a, b);
    const Vek3 diff = b - a;
    EXPECT_EQ(ab.x, diff.x);
    EXPECT_EQ(ab.y, diff.y);
    EXPECT_EQ(ab.z, diff.z);

    const Vek3 c1 = a.cross(b);
    const Vek3 c2 = b.cross(a);
    // Exact equality is fair here: swapping the operands only swaps the two products in each
    // difference, and negation does not round.
    EXPECT_EQ(c1.x, -c2.x);
    EXPECT_EQ(c1.y, -c2.y);
    EXPECT_EQ(c1.z, -c2.z);
    // Doubling a float is exact, so the products in each component are equal and cancel to a true
    // zero.
    const Vek3 parallel = a.cross(a.scaled(2.0));
    EXPECT_EQ(parallel.x, 0.0f);
    EXPECT_EQ(parallel.y, 0.0f);
    EXPECT_EQ(parallel.z, 0.0f);

    EXPECT_EQ(distance(a, a), 0.0);
    EXPECT_EQ(distance(a, b), distance(b, a));
}

TEST(Vek3Test, DistanceIsFormedInSinglePrecisionThroughout) {
    // Lengths are float values widened.
    const Vek3 origin;
    for (const Vek3& q : {Vek3(0.275f, 0.275f, 0.0f), Vek3(1.1f, -3.7f, 0.55f)}) {
        // Widening a float to double is exact, so a length computed in float must pass the round
        // trip.
        EXPECT_TRUE(isFloat(distance(q, origin)));
    }
    // Here the float sum of float squares and the exact length rounded once
    // to float differ by one ulp.
    const Vek3 p(0.1f, 0.2f, 0.3f);
    const double exact = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                   static_cast<double>(p.z) * p.z);
    // Guards against moving the sum to double and rounding only at the end, which would change
    // rest lengths in the last bit.
    EXPECT_NE(distance(p, origin), static_cast<double>(static_cast<float>(exact)));
}

TEST(Vek3Test, DotStaysDoubleAndScaledRoundsEachComponent) {
    const Vek3 a(0.1f, 0.2f, 0.3f);
    const double dot = a.dot(a);
    // The terms are added left to right as written, since another order could round differently.
    EXPECT_EQ(dot, static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y +
                       static_cast<double>(a.z) * a.z);
    EXPECT_FALSE(isFloat(dot));

    const Vek3 s = a.scaled(1.0 / 3.0);
    // The factor stays double and only the product is rounded; rounding 1/3 to float first could
    // give another last bit.
    EXPECT_EQ(s.x, static_cast<float>(static_cast<double>(a.x) * (1.0 / 3.0)));
    EXPECT_EQ(s.z, static_cast<float>(static_cast<double>(a.z) * (1.0 / 3.0)));
}

TEST(Mat3Test, OuterKeepsTheExactDoubleProductOfTheFloats) {
    const Vek3 u(0.1f, -0.7f, 3.0f);
    const Vek3 v(0.3f, 0.9f, -1.0f / 3.0f);
    const Mat3 o = outer(u, v);
    const float ur[3] = {u.x, u.y, u.z};
    const float vc[3] = {v.x, v.y, v.z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Two 24-bit significands give at most 48 bits, which fit in the 53 of a double, so no
            // product rounds.
            EXPECT_EQ(o(r, c), static_cast<double>(ur[r]) * vc[c]);
        }
    }
    EXPECT_FALSE(isFloat(o(0, 0)));
}

// Feeds the inversion's pauses from a file and captures what it prints.
class InvertTest : public testing::Test {
  protected:
    void SetUp() override {
        input_ = std::tmpfile();
        ASSERT_NE(input_, nullptr);
        std::fputs("xyz", input_);
        // C requires repositioning between writing and reading the same stream; it also puts the
        // pauses at the first character.
        std::rewind(input_);
        savedStdin_ = stdin;
        stdin = input_;
    }
    void TearDown() override {
        // Restored before the file is closed, so stdin never refers to a closed stream.
        stdin = savedStdin_;
        std::fclose(input_);
    }
    // Characters the pauses have not read.
    std::string unread() {
        // Reading uses the characters up, so a second call returns an empty string. The int type
        // of c keeps EOF distinct from every character.
        std::string rest;
        for (int c; (c = std::getc(input_)) != EOF;) {
            rest += static_cast<char>(c);
        }
        return rest;
    }
    // Multiplies out B times E and compares with the identity, which needs no known inverse.
    static void expectInverse(const Mat3& B, const Mat3& E) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k) {
                    sum += B(r, k) * E(k, c);
                }
                EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
            }
        }
    }

    FILE* input_ = nullptr;
    FILE* savedStdin_ = nullptr;
};

TEST_F(InvertTest, RegularBlocksInvertSilently) {
    testing::internal::CaptureStdout();
    const Mat3 scaled = invertMat3(Mat3::identity().scaled(4.0));
    Mat3 spd;
    const double values[9] = {4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 2};
    for (int k = 0; k < 9; ++k) {
        spd.m[k] = values[k];
    }
    const Mat3 inverse = invertMat3(spd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // All three characters still being there shows that no pause took place.
    EXPECT_EQ(unread(), "xyz");

    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(scaled.m[k], k % 4 == 0 ? 0.25 : 0.0);
    }
    expectInverse(spd, inverse);
}

TEST_F(InvertTest, AZeroPivotIsRepairedFromBelowYetStillReported) {
    Mat3 B;
    // The first pivot is 0, but the 2 below it can take its place: the matrix is regular, with
    // determinant -2.
    const double values[9] = {0, 1, 0, 2, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) {
        B.m[k] = values[k];
    }
    testing::internal::CaptureStdout();
    const Mat3 E = invertMat3(B);
    // Both messages appear although the exchange succeeds, so the output alone does not mean that
    // the inverse is unusable.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Det ble en 0\nDet har blitt en 0 i 2.\n");
    // One character read per diagnostic.
    EXPECT_EQ(unread(), "z");
    // The result is the true inverse even after the two diagnostics.
    expectInverse(B, E);
}

TEST_F(InvertTest, PausesGoOnAtTheEndOfInput) {
    // Empties the input first, so both pauses meet the end of the file and must return instead of
    // waiting.
    unread();
    Mat3 B = Mat3::identity();
    B(0, 0) = 1e-8;  // counts as zero; no other row can repair it
    testing::internal::CaptureStdout();
    const Mat3 E = invertMat3(B);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Det ble en 0\nDet har blitt en 0 i 2.\n");
    // The small pivot is still divided by as it stands: 1 / 1e-8 = 1e8, allowing for a few units
    // in the last place.
    EXPECT_DOUBLE_EQ(E(0, 0), 1e8);
    EXPECT_EQ(E(1, 1), 1.0);
}

}  // namespace
