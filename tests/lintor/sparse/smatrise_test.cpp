// SMatrise: lookup-or-insert, sorted rows, the node pool's reuse order and
// growth, and the block-sparse arithmetic.
#include "lintor/sparse/smatrise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/death.h"

namespace {

// Checks block-sparse matrices whose rows are linked lists of nodes sorted by column, and the
// global pool those nodes come from. The pool is a stack: poolTop counts the free nodes, freeing
// pushes one and newNode pops the latest. Looking up a block inserts it if missing, so the tests
// read the structure from the row lists and use operator() for values. The pool outlives each
// matrix, so tests that take or add nodes directly put it back as it was.
constexpr const char* kMatrixFailure = "Feil i SMatrise::operator\\(\\)\n";

std::vector<int> columnsOf(const SMatrise& m, int row) {
    std::vector<int> cols;
    // Follows the links instead of calling m(row, col), which would insert the blocks it looks
    // for. Wrong order and duplicate columns therefore stay visible.
    for (const SNode* node = m.rows[row]; node != nullptr; node = node->next) {
        EXPECT_EQ(node->row, row);
        cols.push_back(node->col);
    }
    return cols;
}

Mat3 filled(double first) {
    Mat3 b;
    for (int k = 0; k < 9; ++k) {
        // Element k is first + k, row by row, so each position has its own value and a swapped or
        // transposed element shows.
        b.m[k] = first + k;
    }
    return b;
}

TEST(SMatriseTest, LookupInsertsMissingBlocksAsZeroAndKeepsRowsSorted) {
    SMatrise m;
    m.resize(3, 9);
    // Even a lookup that is only read stores a zero block, as the column list below confirms.
    const Mat3& read = m(1, 4);
    for (double e : read.m) {
        EXPECT_EQ(e, 0.0);
    }
    EXPECT_EQ(columnsOf(m, 1), std::vector<int>({4}));

    // Columns arrive as 5, 2, 7, 0, which covers insertion into an empty row, at the front, at the
    // end and at the front again.
    m(0, 5) = filled(5);
    m(0, 2) = filled(2);
    m(0, 7) = filled(7);
    m(0, 0);
    EXPECT_EQ(columnsOf(m, 0), std::vector<int>({0, 2, 5, 7}));
    EXPECT_EQ(m(0, 5).m[8], 13.0);
    EXPECT_EQ(m(0, 2).m[0], 2.0);
    // Still four nodes: the lookups above found existing blocks and inserted none.
    EXPECT_EQ(columnsOf(m, 0).size(), 4u);
    EXPECT_TRUE(columnsOf(m, 2).empty());
}

TEST(SMatriseTest, IndicesOutsideTheMatrixAreFatal) {
    SMatrise m;
    m.resize(2, 3);
    // The last valid position works, so the cases below fail by exactly one row or column.
    m(1, 2);
    const int cases[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c[0] << ", " << c[1] << ")");
        EXPECT_FATAL(m(c[0], c[1]), kMatrixFailure);
    }
    SMatrise unsized;
    EXPECT_FATAL(unsized(0, 0), kMatrixFailure);
}

TEST(SMatriseTest, InsertNodeLinksByColumnInFrontOfEqualColumns) {
    SMatrise m;
    m.resize(1, 10);
    m(0, 3);
    m(0, 6);
    SNode* front = newNode(0, 1, nullptr, nullptr);
    SNode* equal = newNode(0, 6, nullptr, nullptr);
    SNode* last = newNode(0, 9, nullptr, nullptr);
    // The three nodes go in at the end, in the middle and at the front. The second must land
    // before the stored column 6 but after column 3.
    m.insertNode(last);
    m.insertNode(equal);
    m.insertNode(front);
    EXPECT_EQ(columnsOf(m, 0), std::vector<int>({1, 3, 6, 6, 9}));
    EXPECT_EQ(m.rows[0], front);
    EXPECT_EQ(m.rows[0]->next->next, equal);
    EXPECT_EQ(last->next, nullptr);
}

TEST(SMatriseTest, ClearReturnsNodesThatAreReusedMostRecentlyFreedFirst) {
    SMatrise m;
    m.resize(2, 2);
    m(0, 0);
    m(0, 1);
    m(1, 1);
    // Listed in row and column order, the order in which clear gives them back. The last one is
    // therefore the first to be reused.
    const std::vector<SNode*> stored = {m.rows[0], m.rows[0]->next, m.rows[1]};
    const int topBefore = poolTop;
    m.clear();
    EXPECT_EQ(poolTop, topBefore + 3);
    EXPECT_EQ(m.nRows, 2);
    EXPECT_EQ(m.rows[0], nullptr);
    EXPECT_EQ(m.rows[1], nullptr);

    const Mat3 block = filled(1);
    SNode* reused[3];
    for (SNode*& node : reused) {
        node = newNode(4, 5, &block, nullptr);
    }
    EXPECT_EQ(reused[0], stored[2]);
    EXPECT_EQ(reused[1], stored[1]);
    EXPECT_EQ(reused[2], stored[0]);
    // Three nodes returned and three taken cancel out.
    EXPECT_EQ(poolTop, topBefore);
    EXPECT_EQ(reused[0]->row, 4);
    EXPECT_EQ(reused[0]->col, 5);
    EXPECT_EQ(reused[0]->block.m[8], 9.0);
    for (SNode* node : reused) {
        // These nodes are in no matrix, so no destructor would return them to the pool.
        freeNode(node);
    }
}

TEST(SMatriseTest, ResizeReturnsNodesAndReusesHeadsOnlyForTheSameRowCount) {
    SMatrise m;
    m.resize(3, 3);
    SNode** heads = m.rows;
    m(0, 0);
    m(2, 1);
    const int topBefore = poolTop;
    // Only the column count changes: the nodes go back to the pool, but the array of row heads
    // stays.
    m.resize(3, 5);
    EXPECT_EQ(poolTop, topBefore + 2);
    EXPECT_EQ(m.rows, heads);
    EXPECT_EQ(m.nCols, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.rows[i], nullptr);
    }
    // Gives the next resize a node to return, this time with a new row count and six heads that
    // must start empty.
    m(2, 4);
    m.resize(6, 6);
    EXPECT_EQ(m.nRows, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.rows[i], nullptr);
    }
    // The pool holds the nodes just returned, so the block below reuses one
    // and destruction gives it back.
    const int beforeDestruction = poolTop;
    {
        SMatrise scoped;
        scoped.resize(1, 1);
        scoped(0, 0);
        EXPECT_EQ(poolTop, beforeDestruction - 1);
    }
    EXPECT_EQ(poolTop, beforeDestruction);
}

// Enough nodes to fill the pool and make it grow: the slot array doubles and
// every entry survives the move, and so again when it grows once more.
TEST(SMatriseTest, APoolThatIsFullDoublesAndKeepsEveryEntry) {
    const int capacity = poolCapacity;
    const int top = poolTop;
    // One more than the free slots. With capacity 8 and top 5 this is 4: three nodes fill the
    // pool, and the fourth doubles it to 16 and leaves the top at 9.
    const int extra = capacity - top + 1;
    // These nodes live in the vector, so it must not reallocate while the pool points into it.
    std::vector<SNode> nodes(extra);
    for (int k = 0; k < extra - 1; ++k) {
        freeNode(&nodes[k]);
    }
    // A pool that is exactly full has not grown yet; the next free triggers it.
    EXPECT_EQ(poolCapacity, capacity);
    freeNode(&nodes[extra - 1]);
    EXPECT_EQ(poolCapacity, 2 * capacity);
    EXPECT_EQ(poolTop, capacity + 1);
    growPool();
    EXPECT_EQ(poolCapacity, 4 * capacity);
    for (int k = 0; k < extra; ++k) {
        ASSERT_EQ(nodePool[top + k], &nodes[k]) << k;
    }
    // Give the test's nodes back before they go out of scope.
    for (int k = extra - 1; k >= 0; --k) {
        // Taken back in reverse, as the pool is a stack. Any left behind would be handed out later
        // as pointers to destroyed nodes.
        ASSERT_EQ(newNode(0, 0, nullptr, nullptr), &nodes[k]);
    }
    EXPECT_EQ(poolTop, top);
}

TEST(SMatriseTest, AddAndSubtractMergeRowsByColumn) {
    SMatrise a, b, sum, difference, scaled;
    for (SMatrise* m : {&a, &b, &sum, &difference, &scaled}) {
        m->resize(2, 4);
    }
    // Row 0 has a column only in a, one only in b and one in both; row 1 is empty in a.
    a(0, 1) = filled(1);
    a(0, 3) = filled(3);
    b(0, 2) = filled(20);
    b(0, 3) = filled(30);
    b(1, 0) = filled(40);
    sum(1, 1) = filled(99);  // replaced: results start empty

    addSMat(sum, a, b);
    EXPECT_EQ(columnsOf(sum, 0), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(columnsOf(sum, 1), std::vector<int>({0}));
    EXPECT_EQ(sum(0, 1).m[4], 5.0);
    EXPECT_EQ(sum(0, 2).m[4], 24.0);
    EXPECT_EQ(sum(0, 3).m[4], 7.0 + 34.0);
    EXPECT_EQ(sum(1, 0).m[0], 40.0);

    subSMat(difference, a, b);
    EXPECT_EQ(columnsOf(difference, 0), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(difference(0, 1).m[4], 5.0);
    // A block found only in b is negated, not copied: -(20 + 4).
    EXPECT_EQ(difference(0, 2).m[4], -24.0);
    EXPECT_EQ(difference(0, 3).m[4], 7.0 - 34.0);
    EXPECT_EQ(difference(1, 0).m[8], -48.0);

    scaleSMat(scaled, b, 0.5);
    EXPECT_EQ(columnsOf(scaled, 0), std::vector<int>({2, 3}));
    EXPECT_EQ(scaled(0, 3).m[8], 19.0);
    // The node carries its own row index, which must be right in a result as well.
    EXPECT_EQ(scaled.rows[1]->row, 1);
}

TEST(SMatriseTest, MultiplyAddsEachBlockRowsProductInColumnOrder) {
    SMatrise m;
    m.resize(3, 3);
    m(0, 0) = Mat3::identity();
    m(0, 2) = filled(1);
    m(2, 1) = filled(0).scaled(-1.0);
    Array x, y;
    x.init(9);
    y.init(9);
    for (int i = 0; i < 9; ++i) {
        x(i) = i + 1;
        // Nonzero beforehand, so an empty row that was skipped instead of zeroed would show.
        y(i) = 100.0;  // overwritten, row 1 (empty) included
    }
    mulSMatVek(y, m, x);
    // Row 0: x_0 + filled(1) (7, 8, 9).
    EXPECT_EQ(y(0), 1.0 + (1 * 7 + 2 * 8 + 3 * 9));
    EXPECT_EQ(y(1), 2.0 + (4 * 7 + 5 * 8 + 6 * 9));
    EXPECT_EQ(y(2), 3.0 + (7 * 7 + 8 * 8 + 9 * 9));
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(y(i), 0.0);
    }
    EXPECT_EQ(y(6), -(0 * 4 + 1 * 5 + 2 * 6));

    // The partial sums of a row round in order: (b0 x0 + b1 x1) + b2 x2,
    // then added to what the row already holds.
    SMatrise r;
    r.resize(1, 2);
    r(0, 0).m[0] = 1.0;
    r(0, 0).m[1] = 1.0;
    r(0, 1).m[0] = -1.0;
    Array big, out;
    big.init(6);
    out.init(3);
    big(0) = 1e16;
    big(1) = 1.0;
    big(3) = 1e16;
    mulSMatVek(out, r, big);
    // 1e16 + 1 rounds back to 1e16, so the result is 0. Cancelling the two large terms first would
    // give 1, which makes the order of the additions visible.
    EXPECT_EQ(out(0), (-1e16) + ((1e16 + 1.0) + 0.0));

    Array shortOne;
    // One element short of the nine needed, tried first as the result and then as the source.
    shortOne.init(8);
    EXPECT_FATAL(mulSMatVek(shortOne, m, x), "Feil i Array::operator\\(\\)\n");
    EXPECT_FATAL(mulSMatVek(y, m, shortOne), "Feil i Array::operator\\(\\)\n");
}

// The operations, each as C = op(A, B), with their fatal report and whether
// they read B.
struct Operation {
    const char* name;
    // One common signature lets a single loop run all three operations; the scaling entry ignores
    // its second operand.
    void (*rebuild)(SMatrise&, const SMatrise&, const SMatrise&);
    const char* failure;
    bool readsB;
};

// Scaled by a third, every element rounds.
constexpr double kScale = 1.0 / 3.0;
const Operation kOperations[] = {
    {"scale", [](SMatrise& C, const SMatrise& A, const SMatrise&) { scaleSMat(C, A, kScale); },
     "Feil i scaleSMat\n", false},
    {"add", addSMat, "Feil i addSMat\n", true},
    {"subtract", subSMat, "Feil i subSMat\n", true},
};

// A: rows (0: 0 2) (1: 1) (2: -), B: rows (0: 1 2) (1: -) (2: 0 2).
void fillOperands(SMatrise& A, SMatrise& B) {
    // Across the rows, the operands overlap in row 0, only A has blocks in row 1 and only B in row
    // 2.
    A.resize(3, 3);
    B.resize(3, 3);
    A(0, 0) = filled(0.1);
    A(0, 2) = filled(-0.7);
    A(1, 1) = filled(1e16);
    B(0, 1) = filled(2.5);
    B(0, 2) = filled(0.3);
    B(2, 0) = filled(-0.5);
    B(2, 2) = filled(1.0);
}

// A result or a second operand with fewer block rows than A would be read
// and written past its head array.
TEST(SMatriseTest, OperandsWithFewerRowsThanAAreFatal) {
    SMatrise A, B, shortOne;
    fillOperands(A, B);
    // Only the row count is too small; the columns match.
    shortOne.resize(2, 3);
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        EXPECT_FATAL(op.rebuild(shortOne, A, B), op.failure);
        if (op.readsB) {
            // A result of full size, so that the short second operand is the only possible cause
            // of the failure.
            SMatrise C;
            C.resize(3, 3);
            EXPECT_FATAL(op.rebuild(C, A, shortOne), op.failure);
        }
    }
}

}  // namespace
