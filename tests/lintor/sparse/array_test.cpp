// Array: element guard, a particle's three elements, sizing and the
// element-wise operations.
#include "lintor/sparse/array.h"

#include <gtest/gtest.h>

#include "tests/support/death.h"

namespace {

// Checks Array through exact element values and through death tests, where a child process must
// print this text and exit with code 1 while the parent's arrays stay as they were. The text is
// matched as a regular expression, hence the escaped parentheses.
constexpr const char* kArrayFailure = "Feil i Array::operator\\(\\)\n";

void fill(Array& a, double first) {
    for (int i = 0; i < a.size; ++i) {
        a(i) = first + i;
    }
}

TEST(ArrayTest, InitAndResizeZeroAndReuseTheBlockOnlyAtTheSameSize) {
    Array a;
    EXPECT_EQ(a.size, 0);
    EXPECT_EQ(a.data, nullptr);
    a.init(4);
    ASSERT_EQ(a.size, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a(i), 0.0);
    }

    fill(a, 1.0);
    // Kept to show that a resize to the same size clears the elements in place.
    double* block = a.data;
    a.resize(4);
    EXPECT_EQ(a.data, block);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a(i), 0.0);
    }

    // Filled again so that elements carried over to the new size would show.
    fill(a, 1.0);
    a.resize(6);
    ASSERT_EQ(a.size, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a(i), 0.0);
    }
    fill(a, 1.0);
    a.zero();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a(i), 0.0);
    }
}

TEST(ArrayTest, EveryIndexOutsideTheArrayIsFatal) {
    Array a;
    a.init(3);
    a(2) = 7.0;
    EXPECT_EQ(a(2), 7.0);
    const Array& readOnly = a;
    EXPECT_FATAL(a(-1), kArrayFailure);
    EXPECT_FATAL(a(3), kArrayFailure);
    EXPECT_FATAL(readOnly(3), kArrayFailure);
    // Written as a subtraction because 2147483648 does not fit in an int.
    EXPECT_FATAL(a(-2147483647 - 1), kArrayFailure);

    Array empty;
    empty.init(2);
    // Index 0 was valid before this and must be refused after it.
    empty.resize(0);
    EXPECT_FATAL(empty(0), kArrayFailure);
}

// A particle's three elements are checked as one: every one of them must be
// inside, so a last particle cut short is fatal too.
TEST(ArrayTest, AParticlesElementsAreReadOnlyWhenAllThreeAreInside) {
    Array a;
    a.init(8);
    fill(a, 1.0);
    EXPECT_EQ(a.particle(0), a.data);
    EXPECT_EQ(a.particle(1)[2], 6.0);
    // Particle 2 would need elements 6 to 8 of eight. For 715827882, three times p still fits in
    // an int, but adding 2 passes the largest one, so a check that overflows would miss it.
    for (int p : {-1, 2, 3, -2147483647 - 1, 2147483647, 715827882}) {
        SCOPED_TRACE(p);
        EXPECT_FATAL(a.particle(p), kArrayFailure);
    }
}

TEST(ArrayTest, ScaleAndAddWorkInPlaceAndWithDistinctOperands) {
    Array x, y, z;
    x.init(3);
    y.init(3);
    z.init(3);
    fill(x, 1.0);   // 1 2 3
    fill(y, 10.0);  // 10 11 12

    scaleVek(z, x, 1.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(z(i), x(i));
    }
    scaleVek(z, z, 0.5);
    EXPECT_EQ(z(2), 1.5);

    addVek(z, x, y);
    EXPECT_EQ(z(0), 11.0);
    // The result is also an operand: x becomes 11 13 15, which the next sum adds to y, giving 11 +
    // 13 = 24 at index 1.
    addVek(x, x, y);
    EXPECT_EQ(x(0), 11.0);
    EXPECT_EQ(x(2), 15.0);
    addVek(y, x, y);
    EXPECT_EQ(y(1), 24.0);
}

TEST(ArrayTest, OperandsShorterThanTheSourceAreFatal) {
    Array x, shortOne;
    x.init(4);
    shortOne.init(3);
    // Index 3 exists in x but not in the shorter array, so the element guard stops the loop.
    EXPECT_FATAL(scaleVek(shortOne, x, 2.0), kArrayFailure);
    EXPECT_FATAL(addVek(x, x, shortOne), kArrayFailure);
}

}  // namespace
