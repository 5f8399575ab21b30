// SMatrise: a block-sparse matrix of Mat3 blocks, one singly linked list per
// block row, sorted by block column. Block row and column p belong to
// particle p, so element (3i + r, 3j + c) of the scalar matrix is block
// (i, j) element (r, c).
//
// Matrices are rebuilt every time step. Their nodes never go back
// to the heap: they move between row lists and one process-wide stack of
// free nodes (last freed, first reused), so a steady-state step allocates
// nothing.
#pragma once

#include "lintor/physics/mat3.h"
#include "lintor/sparse/array.h"

// The link and the column come first: walks that only follow a row read the
// node's first cache line.
struct SNode {
    SNode* next;
    int row;
    int col;
    Mat3 block;
};

// The process-wide pool of free nodes, a stack of nodePool[0 .. poolTop - 1].
// Its 100000 slots are allocated before main; it only grows, doubling its
// capacity at a time.
extern SNode** nodePool;
extern int poolCapacity;
extern int poolTop;

// A node with the given fields and a copy of *block (zero when block is null),
// popped from the pool or, when the pool is empty, allocated.
inline SNode* newNode(int row, int col, const Mat3* block, SNode* next);
// A node with the given position and no successor whose block the caller
// writes in full, popped from the pool or, when the pool is empty, allocated.
inline SNode* takeNode(int row, int col);
// Pushes the node onto the pool (growing it when full); contents unchanged.
void freeNode(SNode* node);
// Doubles the pool's slot array, keeping every entry.
void growPool();

class SMatrise {
  public:
    SNode** rows = nullptr;
    int nRows = 0;
    int nCols = 0;

    SMatrise() = default;
    ~SMatrise();
    // Row lists own their nodes; a copy would share them.
    SMatrise(const SMatrise&) = delete;
    SMatrise& operator=(const SMatrise&) = delete;

    // Returns every node to the pool, then has nRows empty rows of nCols
    // columns. The head array is reused when the row count is unchanged.
    void resize(int nRows, int nCols);
    // Returns every node to the pool; dimensions are kept.
    void clear();
    // Block (i, j) for reading and writing; a missing block is inserted as
    // zero. An index outside the matrix is fatal.
    Mat3& operator()(int i, int j) {
        if (__builtin_expect(static_cast<unsigned>(i) >= static_cast<unsigned>(nRows) ||
                                 static_cast<unsigned>(j) >= static_cast<unsigned>(nCols),
                             0)) {
            indexFailed();
        }
        // Rows are sorted, so the walk stops at the first column >= j; a
        // missing block is linked in right there.
        SNode** link = &rows[i];
        while (*link != nullptr && (*link)->col < j) {
            link = &(*link)->next;
        }
        if (*link != nullptr && (*link)->col == j) {
            return (*link)->block;
        }
        return insertZeroBlock(link, i, j);
    }
    // Links the node into row node->row, keeping columns ascending.
    void insertNode(SNode* node);

  private:
    [[noreturn]] static void indexFailed();
    // Links a new zero block (i, j) in at *link and returns it.
    static Mat3& insertZeroBlock(SNode** link, int i, int j);
};

// Takes a node from a block of fresh nodes; the pool is empty.
SNode* allocateNode();

inline SNode* takeNode(int row, int col) {
    SNode* node = __builtin_expect(poolTop > 0, 1) ? nodePool[--poolTop] : allocateNode();
    node->next = nullptr;
    node->row = row;
    node->col = col;
    return node;
}

inline SNode* newNode(int row, int col, const Mat3* block, SNode* next) {
    SNode* node = takeNode(row, col);
    node->block = block != nullptr ? *block : Mat3();
    node->next = next;
    return node;
}

// y = A x. y and x are different Arrays.
void mulSMatVek(Array& y, const SMatrise& A, const Array& x);

// C is cleared and rebuilt from the pool. C is a different matrix from A and
// B and has at least A's block rows, and so has B: anything else is fatal.
// C = s A.
void scaleSMat(SMatrise& C, const SMatrise& A, double s);
// C = A + B.
void addSMat(SMatrise& C, const SMatrise& A, const SMatrise& B);
// C = A - B.
void subSMat(SMatrise& C, const SMatrise& A, const SMatrise& B);
