// The node pool and the block-sparse matrix operations.
//
// Every result row of scaleSMat, addSMat and subSMat is built by appending,
// so sorted inputs give sorted results and each operation is linear in the
// lengths of the rows it merges.
#include "lintor/sparse/smatrise.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "lintor/sparse/fatal_error.h"
#include "lintor/sparse/parallel.h"

namespace {

constexpr int kInitialPoolCapacity = 100000;
// A full pool grows by this fraction of its capacity, so its slots are never
// more than an eighth above the most nodes that were free at once.
constexpr int kPoolGrowthDivisor = 8;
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

// The slot array holds at most one slot per node, 8 bytes beside a node's
// 88 (at 400 x 400, 16.5 M slots once every node is free), and grows in small
// steps. realloc keeps the entries without a second array beside the first:
// the heap moves a block this large by remapping its pages, and pages never
// written cost no memory. Doubling through a fresh array, as before, held
// old and new at once and reserved up to twice the slots: lintor-bench at
// 400 x 400 peaked at 1.84 GB resident (11.5 kB a particle), 1.76 GB
// (11.0 kB) with this.
void growPool() {
    const int grown = poolCapacity + std::max(1, poolCapacity / kPoolGrowthDivisor);
    nodePool = resizeSlots(nodePool, grown);
    poolCapacity = grown;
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
            const double xc[3] = {x(3 * c), x(3 * c + 1), x(3 * c + 2)};
            for (int r = 0; r < 3; ++r) {
                sum[r] = ((b(r, 0) * xc[0] + b(r, 1) * xc[1]) + b(r, 2) * xc[2]) + sum[r];
            }
        }
        for (int r = 0; r < 3; ++r) {
            y(3 * i + r) = sum[r];
        }
    }
}

void scaleSMat(SMatrise& C, const SMatrise& A, double s) {
    C.clear();
    for (int i = 0; i < A.nRows; ++i) {
        RowBuilder out(&C.rows[i]);
        for (const SNode* a = A.rows[i]; a != nullptr; a = a->next) {
            SNode* node = takeNode(a->row, a->col);
            for (int k = 0; k < 9; ++k) {
                node->block.m[k] = a->block.m[k] * s;
            }
            out.append(node);
        }
    }
}

namespace {

// Merges row i of A and B by column into C, each block written straight
// into its new node: combine(a, b) of a column present in both, copy(a) of a
// column only in A, onlyB(b) of a column only in B, each a function of one
// element.
template <typename Combine, typename OnlyB>
void mergeSMat(SMatrise& C, const SMatrise& A, const SMatrise& B, Combine combine, OnlyB onlyB) {
    C.clear();
    for (int i = 0; i < A.nRows; ++i) {
        RowBuilder out(&C.rows[i]);
        const SNode* a = A.rows[i];
        const SNode* b = B.rows[i];
        while (a != nullptr || b != nullptr) {
            const bool fromA = b == nullptr || (a != nullptr && a->col <= b->col);
            const bool fromB = a == nullptr || (b != nullptr && b->col <= a->col);
            const SNode* at = fromA ? a : b;
            SNode* node = takeNode(at->row, at->col);
            double* out9 = node->block.m;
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
            out.append(node);
            if (fromA) {
                a = a->next;
            }
            if (fromB) {
                b = b->next;
            }
        }
    }
}

}  // namespace

void addSMat(SMatrise& C, const SMatrise& A, const SMatrise& B) {
    mergeSMat(
        C, A, B, [](double a, double b) { return a + b; }, [](double b) { return b; });
}

void subSMat(SMatrise& C, const SMatrise& A, const SMatrise& B) {
    mergeSMat(
        C, A, B, [](double a, double b) { return a - b; }, [](double b) { return -b; });
}
