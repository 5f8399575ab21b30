// The step keeps its matrices' blocks from one step to the next; clearing and
// rebuilding them every step, as MatrixBuild::Rebuilt does, is the reference.
// Two sheets, one of each, step side by side and must hold the same state and
// the same blocks, bit for bit, in every matrix: through the first steps,
// which lay the blocks out, through changes of the pattern between steps
// (a new spring, and blocks a caller adds or takes away), and through the
// steps after each, which keep the blocks again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lintor/sparse/parallel.h"
#include "sheet.h"

namespace {

bool sameBits(const Array& a, const Array& b) {
    return a.size == b.size && std::memcmp(a.data, b.data, sizeof(double) * a.size) == 0;
}

// Whether the two matrices hold the same blocks (row field, column and
// elements' bits) in the same order.
bool sameBlocks(const SMatrise& a, const SMatrise& b) {
    if (a.nRows != b.nRows) {
        return false;
    }
    for (int i = 0; i < a.nRows; ++i) {
        const SNode* x = a.rows[i];
        const SNode* y = b.rows[i];
        for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
            if (x->row != y->row || x->col != y->col ||
                std::memcmp(x->block.m, y->block.m, sizeof x->block.m) != 0) {
                return false;
            }
        }
        if (x != nullptr || y != nullptr) {
            return false;
        }
    }
    return true;
}

void expectSame(const Fabric& kept, const Fabric& rebuilt) {
    EXPECT_TRUE(sameBits(kept.x, rebuilt.x));
    EXPECT_TRUE(sameBits(kept.v, rebuilt.v));
    EXPECT_TRUE(sameBits(kept.F, rebuilt.F));
    const struct {
        const char* name;
        const SMatrise Fabric::*matrix;
    } matrices[] = {{"dF/dx", &Fabric::dFdx},    {"dF/dv", &Fabric::dFdv},
                    {"h dF/dv", &Fabric::hdFdv}, {"h^2 dF/dx", &Fabric::h2dFdx},
                    {"sum", &Fabric::dFsum},     {"A", &Fabric::A}};
    for (const auto& m : matrices) {
        EXPECT_TRUE(sameBlocks(kept.*m.matrix, rebuilt.*m.matrix)) << m.name;
    }
}

// A change made to both sheets between two steps.
struct Change {
    const char* name;
    void (*apply)(Fabric& f);
};

const Change kChanges[] = {
    {"none", [](Fabric&) {}},
    {"a new spring", [](Fabric& f) { addSpring(f, BEND, 0, f.mesh.vertexCount - 1, 1.0); }},
    {"a block added to dF/dx", [](Fabric& f) { f.dFdx(1, f.mesh.vertexCount - 2); }},
    {"dF/dv cleared", [](Fabric& f) { f.dFdv.clear(); }},
    {"a block added to A", [](Fabric& f) { f.A(2, f.mesh.vertexCount - 1); }},
    {"h dF/dv and the sum cleared",
     [](Fabric& f) {
         f.hdFdv.clear();
         f.dFsum.clear();
     }},
    {"a row of h^2 dF/dx cleared",
     [](Fabric& f) {
         SNode* row = f.h2dFdx.rows[3];
         f.h2dFdx.rows[3] = row->next;
         freeNode(row);
     }},
};

void step(Fabric& f) {
    f.beregnF();
    f.step();
}

TEST(MatrixBuildTest, KeptBlocksStepTheRebuildsBitsThroughChangesOfThePattern) {
    GlobalsGuard guard;
    const int before = stepThreads();
    // The small sheet steps on one thread; the large one's updates run on
    // several.
    const struct {
        int grid;
        int threads;
    } sheets[] = {{6, 1}, {32, 2}};
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(testing::Message() << sheet.grid << " x " << sheet.grid);
        setStepThreads(sheet.threads);
        const auto kept = freshSheet(sheet.grid);
        const auto rebuilt = freshSheet(sheet.grid);
        rebuilt->matrixBuild = MatrixBuild::Rebuilt;
        // Each sheet's first step builds its mass matrix, which the flag asks
        // for once in the process.
        step(*kept);
        massDirty = true;
        for (int k = 0; k < 3; ++k) {
            step(*rebuilt);
            step(*kept);
        }
        step(*rebuilt);
        expectSame(*kept, *rebuilt);
        for (const Change& change : kChanges) {
            SCOPED_TRACE(change.name);
            change.apply(*kept);
            change.apply(*rebuilt);
            for (int k = 0; k < 2; ++k) {
                step(*kept);
                step(*rebuilt);
                expectSame(*kept, *rebuilt);
            }
        }
    }
    setStepThreads(before);
}

}  // namespace
