// The node pool and the block-sparse matrix operations.
//
// Every result row of scaleSMat, addSMat and subSMat is built by appending,
// so sorted inputs give sorted results and each operation is linear in the
// lengths of the rows it merges.
#include "lintor/sparse/smatrise.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "lintor/sparse/fatal_error.h"
#include "lintor/sparse/parallel.h"

namespace {

constexpr int kInitialPoolCapacity = 100000;
// Nodes carved from one heap block. A block is 5.8 MB: the heap's header and
// the rounding to whole pages waste one page of it (a block of 4096 nodes
// lost 1.1 %), and pages that are never written cost no memory, so a small
// sheet pays only for the nodes it uses.
constexpr int kNodesPerAllocation = 65536;

// Appends nodes to one row list in order.
class RowBuilder {
  public:
    explicit RowBuilder(SNode** head) : tail_(head) {}
    void append(SNode* node) {
        *tail_ = node;
        tail_ = &node->next;
    }

  private:
    SNode** tail_;
};

void freeRow(SNode* node) {
    while (node != nullptr) {
        SNode* next = node->next;
        freeNode(node);
        node = next;
    }
}

// How many nodes ahead clear asks for memory.
constexpr intptr_t kPrefetchNodes = 6;

// Returns a row's nodes to the pool in order, like freeRow. A matrix built
// from the pool lies in one run of memory in walking order, so the node
// kPrefetchNodes hops ahead is usually that many times the first hop's
// stride away: clear asks for it early, which turns the walk's chain of
// cache misses on a matrix that has left the cache into a stream (a 40 x 40
// or 80 x 80 step takes 0.85x as long). A wrong guess costs one prefetch of
// an address that is never read.
void freeRowAhead(SNode* node) {
    if (node == nullptr) {
        return;
    }
    const intptr_t stride = node->next == nullptr ? 0
                                                  : reinterpret_cast<intptr_t>(node->next) -
                                                        reinterpret_cast<intptr_t>(node);
    while (node != nullptr) {
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<intptr_t>(node) +
                                                         kPrefetchNodes * stride));
        SNode* next = node->next;
        freeNode(node);
        node = next;
    }
}

// The slot array resized to count slots (made, when slots is null), entries
// kept; the heap's failure is the allocation's own out-of-memory failure.
SNode** resizeSlots(SNode** slots, int count) {
    void* resized = std::realloc(slots, sizeof(SNode*) * static_cast<size_t>(count));
    if (resized == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<SNode**>(resized);
}

}  // namespace

SNode** nodePool = resizeSlots(nullptr, kInitialPoolCapacity);
int poolCapacity = kInitialPoolCapacity;
int poolTop = 0;

// Fresh nodes are carved from blocks of kNodesPerAllocation, so nodes made
// one after another lie side by side (and no per-node heap header sits
// between them).
SNode* allocateNode() {
    static SNode* fresh = nullptr;
    static int freshLeft = 0;
    if (freshLeft == 0) {
        fresh = static_cast<SNode*>(::operator new(sizeof(SNode) * kNodesPerAllocation));
        freshLeft = kNodesPerAllocation;
    }
    --freshLeft;
    return new (fresh++) SNode{};
}

void freeNode(SNode* node) {
    if (poolTop == poolCapacity) {
        growPool();
    }
    nodePool[poolTop++] = node;
}

// realloc keeps the entries without a second array beside the first: the
// heap moves a block this large by remapping its pages, and pages never
// written cost no memory, so the doubled capacity costs only the slots that
// are filled. Doubling through a fresh array held old and new at once.
void growPool() {
    nodePool = resizeSlots(nodePool, 2 * poolCapacity);
    poolCapacity *= 2;
}

SMatrise::~SMatrise() {
    if (rows != nullptr) {
        for (int i = 0; i < nRows; ++i) {
            freeRow(rows[i]);
        }
        delete[] rows;
        rows = nullptr;
    }
}

void SMatrise::resize(int newRows, int newCols) {
    if (rows != nullptr) {
        for (int i = 0; i < nRows; ++i) {
            freeRow(rows[i]);
        }
        if (newRows != nRows) {
            delete[] rows;
            rows = new SNode*[newRows];
        }
    } else {
        rows = new SNode*[newRows];
    }
    nRows = newRows;
    nCols = newCols;
    for (int i = 0; i < nRows; ++i) {
        rows[i] = nullptr;
    }
}

void SMatrise::clear() {
    for (int i = 0; i < nRows; ++i) {
        freeRowAhead(rows[i]);
        rows[i] = nullptr;
    }
}

__attribute__((cold, noinline)) void SMatrise::indexFailed() {
    fatalError("Feil i SMatrise::operator()\n");
}

Mat3& SMatrise::insertZeroBlock(SNode** link, int i, int j) {
    SNode* node = newNode(i, j, nullptr, *link);
    *link = node;
    return node->block;
}

void SMatrise::insertNode(SNode* node) {
    SNode** head = &rows[node->row];
    if (*head == nullptr) {
        *head = node;
        return;
    }
    if ((*head)->col >= node->col) {
        node->next = *head;
        *head = node;
        return;
    }
    SNode* before = *head;
    while (before->next != nullptr && before->next->col < node->col) {
        before = before->next;
    }
    if (before->next != nullptr) {
        node->next = before->next;
    }
    before->next = node;
}

// Each row's sums are kept in registers until the row ends: the same
// operations, in the same order, as summing into y itself.
void mulSMatVek(Array& y, const SMatrise& A, const Array& x) {
#pragma omp parallel for schedule(dynamic, kParallelChunk) if (stepsInParallel(A.nRows))
    for (int i = 0; i < A.nRows; ++i) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (const SNode* node = A.rows[i]; node != nullptr; node = node->next) {
            const int c = node->col;
            const Mat3& b = node->block;
            const double* xc = x.particle(c);
            for (int r = 0; r < 3; ++r) {
                sum[r] = ((b(r, 0) * xc[0] + b(r, 1) * xc[1]) + b(r, 2) * xc[2]) + sum[r];
            }
        }
        for (int r = 0; r < 3; ++r) {
            y(3 * i + r) = sum[r];
        }
    }
}

namespace {

// The rows an operation reads and writes: one row of C (and of B) for every
// row of A, so a shorter head array would be read and written past its end.
void requireRows(const SMatrise& C, const SMatrise& A, const char* message) {
    if (C.nRows < A.nRows) {
        fatalError(message);
    }
}

void requireRows(const SMatrise& C, const SMatrise& A, const SMatrise& B, const char* message) {
    if (C.nRows < A.nRows || B.nRows < A.nRows) {
        fatalError(message);
    }
}

void scaleBlock(double* out9, const SNode* a, double s) {
    for (int k = 0; k < 9; ++k) {
        out9[k] = a->block.m[k] * s;
    }
}

constexpr const char* kScaleFailure = "Feil i scaleSMat\n";

}  // namespace

void scaleSMat(SMatrise& C, const SMatrise& A, double s) {
    requireRows(C, A, kScaleFailure);
    C.clear();
    for (int i = 0; i < A.nRows; ++i) {
        RowBuilder out(&C.rows[i]);
        for (const SNode* a = A.rows[i]; a != nullptr; a = a->next) {
            SNode* node = takeNode(a->row, a->col);
            scaleBlock(node->block.m, a, s);
            out.append(node);
        }
    }
}

namespace {

// One step of the merge of two rows by column: the block of the column that
// comes next (from A, from B or from both, as fromA and fromB say) written
// into out9: combine(a, b) of a column present in both, a copy of a column
// only in A, onlyB(b) of a column only in B, each a function of one element.
template <typename Combine, typename OnlyB>
void mergeBlock(double* out9, const SNode* a, const SNode* b, bool fromA, bool fromB,
                Combine combine, OnlyB onlyB) {
    if (fromA && fromB) {
        for (int k = 0; k < 9; ++k) {
            out9[k] = combine(a->block.m[k], b->block.m[k]);
        }
    } else if (fromA) {
        for (int k = 0; k < 9; ++k) {
            out9[k] = a->block.m[k];
        }
    } else {
        for (int k = 0; k < 9; ++k) {
            out9[k] = onlyB(b->block.m[k]);
        }
    }
}

// Walks the merge of rows a and B by column, calling next(at, a, b, fromA,
// fromB) for every block of the result, at the node it is made from, until
// next returns false; returns whether the walk reached the rows' ends.
template <typename Next>
bool walkMerge(const SNode* a, const SNode* b, Next next) {
    while (a != nullptr || b != nullptr) {
        const bool fromA = b == nullptr || (a != nullptr && a->col <= b->col);
        const bool fromB = a == nullptr || (b != nullptr && b->col <= a->col);
        if (!next(fromA ? a : b, a, b, fromA, fromB)) {
            return false;
        }
        if (fromA) {
            a = a->next;
        }
        if (fromB) {
            b = b->next;
        }
    }
    return true;
}

// Merges row i of A and B by column into C, each block written straight
// into its new node.
template <typename Combine, typename OnlyB>
void mergeSMat(SMatrise& C, const SMatrise& A, const SMatrise& B, const char* failure,
               Combine combine, OnlyB onlyB) {
    requireRows(C, A, B, failure);
    C.clear();
    for (int i = 0; i < A.nRows; ++i) {
        RowBuilder out(&C.rows[i]);
        walkMerge(A.rows[i], B.rows[i],
                  [&](const SNode* at, const SNode* a, const SNode* b, bool fromA, bool fromB) {
                      SNode* node = takeNode(at->row, at->col);
                      mergeBlock(node->block.m, a, b, fromA, fromB, combine, onlyB);
                      out.append(node);
                      return true;
                  });
    }
}

constexpr const char* kAddFailure = "Feil i addSMat\n";
constexpr const char* kSubFailure = "Feil i subSMat\n";

// Lambdas rather than functions, so that every operation's merge is its own
// instance with the element's arithmetic inline.
constexpr auto sum = [](double a, double b) { return a + b; };
constexpr auto difference = [](double a, double b) { return a - b; };
constexpr auto same = [](double b) { return b; };
constexpr auto negated = [](double b) { return -b; };

}  // namespace

void addSMat(SMatrise& C, const SMatrise& A, const SMatrise& B) {
    mergeSMat(C, A, B, kAddFailure, sum, same);
}

void subSMat(SMatrise& C, const SMatrise& A, const SMatrise& B) {
    mergeSMat(C, A, B, kSubFailure, difference, negated);
}
