// The node pool and the block-sparse matrix operations.
//
// Every result row of scaleSMat, addSMat and subSMat is built by appending,
// so sorted inputs give sorted results and each operation is linear in the
// lengths of the rows it merges.
#include "lintor/sparse/smatrise.h"

#include <new>

#include "lintor/sparse/fatal_error.h"

namespace {

constexpr int kInitialPoolCapacity = 100000;
constexpr int kNodesPerAllocation = 4096;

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

}  // namespace

SNode** nodePool = new SNode*[kInitialPoolCapacity];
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

void growPool() {
    SNode** grown = new SNode*[2 * static_cast<long>(poolCapacity)];
    for (int k = 0; k < poolCapacity; ++k) {
        grown[k] = nodePool[k];
    }
    delete[] nodePool;
    nodePool = grown;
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
        freeRow(rows[i]);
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

void mulSMatVek(Array& y, const SMatrise& A, const Array& x) {
    for (int i = 0; i < A.nRows; ++i) {
        y(3 * i) = 0.0;
        y(3 * i + 1) = 0.0;
        y(3 * i + 2) = 0.0;
        for (const SNode* node = A.rows[i]; node != nullptr; node = node->next) {
            const int c = node->col;
            const Mat3& b = node->block;
            for (int r = 0; r < 3; ++r) {
                y(3 * i + r) =
                    ((b(r, 0) * x(3 * c) + b(r, 1) * x(3 * c + 1)) + b(r, 2) * x(3 * c + 2)) +
                    y(3 * i + r);
            }
        }
    }
}

void scaleSMat(SMatrise& C, const SMatrise& A, double s) {
    C.clear();
    for (int i = 0; i < A.nRows; ++i) {
        RowBuilder out(&C.rows[i]);
        for (const SNode* a = A.rows[i]; a != nullptr; a = a->next) {
            const Mat3 scaled = a->block.scaled(s);
            out.append(newNode(a->row, a->col, &scaled, nullptr));
        }
    }
}

namespace {

// Merges row i of A and B by column into C; combine(a, b) forms the block of
// a column present in both, onlyB(b) the block of a column only in B.
template <typename Combine, typename OnlyB>
void mergeSMat(SMatrise& C, const SMatrise& A, const SMatrise& B, Combine combine, OnlyB onlyB) {
    C.clear();
    for (int i = 0; i < A.nRows; ++i) {
        RowBuilder out(&C.rows[i]);
        const SNode* a = A.rows[i];
        const SNode* b = B.rows[i];
        while (a != nullptr && b != nullptr) {
            if (a->col == b->col) {
                const Mat3 both = combine(a->block, b->block);
                out.append(newNode(a->row, a->col, &both, nullptr));
                a = a->next;
                b = b->next;
            } else if (a->col < b->col) {
                out.append(newNode(a->row, a->col, &a->block, nullptr));
                a = a->next;
            } else {
                const Mat3 only = onlyB(b->block);
                out.append(newNode(b->row, b->col, &only, nullptr));
                b = b->next;
            }
        }
        for (; a != nullptr; a = a->next) {
            out.append(newNode(a->row, a->col, &a->block, nullptr));
        }
        for (; b != nullptr; b = b->next) {
            const Mat3 only = onlyB(b->block);
            out.append(newNode(b->row, b->col, &only, nullptr));
        }
    }
}

}  // namespace

void addSMat(SMatrise& C, const SMatrise& A, const SMatrise& B) {
    mergeSMat(
        C, A, B,
        [](const Mat3& a, const Mat3& b) {
            Mat3 sum = a;
            sum += b;
            return sum;
        },
        [](const Mat3& b) { return b; });
}

void subSMat(SMatrise& C, const SMatrise& A, const SMatrise& B) {
    mergeSMat(
        C, A, B,
        [](const Mat3& a, const Mat3& b) {
            Mat3 difference;
            for (int k = 0; k < 9; ++k) {
                difference.m[k] = a.m[k] - b.m[k];
            }
            return difference;
        },
        [](const Mat3& b) { return -b; });
}
