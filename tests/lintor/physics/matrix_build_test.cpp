// The step runs on a compact layout of its own; the literal step on the
// containers, cleared and rebuilt every step (MatrixBuild::Rebuilt), is its
// reference. Two sheets, one of each, step side by side and must hold the
// same state and, once the compact sheet writes its matrices out, the same
// blocks bit for bit in every matrix: under every solve option, and through
// changes between steps of the springs (a new one, a second one on a pair,
// one from a particle to itself, which the layout does not take), of the
// constants and of the mass, and of dt after the force evaluation.
#include <gtest/gtest.h>

#include <cmath>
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

bool finite(const Array& a) {
    for (int k = 0; k < a.size; ++k) {
        if (!std::isfinite(a(k))) {
            return false;
        }
    }
    return true;
}

bool empty(const SMatrise& m) {
    for (int i = 0; i < m.nRows; ++i) {
        if (m.rows[i] != nullptr) {
            return false;
        }
    }
    return true;
}

void expectSame(Fabric& compact, const Fabric& literal) {
    EXPECT_TRUE(sameBits(compact.x, literal.x));
    EXPECT_TRUE(sameBits(compact.v, literal.v));
    EXPECT_TRUE(sameBits(compact.F, literal.F));
    EXPECT_TRUE(sameBits(compact.acc, literal.acc));
    EXPECT_TRUE(sameBits(compact.rhs, literal.rhs));
    compact.writeMatrices();
    const struct {
        const char* name;
        const SMatrise Fabric::*matrix;
    } matrices[] = {{"dF/dx", &Fabric::dFdx},
                    {"dF/dv", &Fabric::dFdv},
                    {"h dF/dv", &Fabric::hdFdv},
                    {"h^2 dF/dx", &Fabric::h2dFdx},
                    {"sum", &Fabric::dFsum},
                    {"A", &Fabric::A},
                    {"M", &Fabric::M}};
    for (const auto& m : matrices) {
        EXPECT_TRUE(sameBlocks(compact.*m.matrix, literal.*m.matrix)) << m.name;
    }
}

SolveSettings settings(int sweeps, double tolerance = 0.0, int maxSweeps = 0,
                       bool measureResidual = false, double strainBand = 0.0) {
    SolveSettings s;
    s.sweeps = sweeps;
    s.tolerance = tolerance;
    s.maxSweeps = maxSweeps;
    s.measureResidual = measureResidual;
    s.strainBand = strainBand;
    return s;
}

const struct {
    const char* name;
    SolveSettings solve;
} kSolves[] = {
    {"nine sweeps", SolveSettings()},
    {"one sweep, the first also the last", settings(1)},
    {"two sweeps", settings(2)},
    {"no sweep", settings(0)},
    {"nine sweeps and the residual", settings(9, 0.0, 0, true)},
    {"a tolerance", settings(9, 1e-4, 1000)},
    {"a tolerance the cap cuts short", settings(9, 1e-12, 3)},
    {"the strain limit", settings(9, 0.0, 0, false, 0.05)},
};

// A change made to both sheets between two steps.
struct Change {
    const char* name;
    void (*apply)(Fabric& f);
};

const Change kChanges[] = {
    {"none", [](Fabric&) {}},
    {"a new spring", [](Fabric& f) { addSpring(f, BEND, 0, f.mesh.vertexCount - 1, 1.0); }},
    {"a second spring on a pair",
     [](Fabric& f) { addSpring(f, SHEAR, f.mesh.vertexCount - 1, 0, 0.5); }},
    {"stiffer shear springs and a heavier sheet",
     [](Fabric& f) {
         SHEAR_KS *= 1.5;
         f.w *= 1.1;
     }},
    {"a block added to dF/dx", [](Fabric& f) { f.dFdx(1, f.mesh.vertexCount - 2); }},
    {"a spring from a particle to itself", [](Fabric& f) { addSpring(f, STRETCH, 5, 5, 1.0); }},
};

SolveReport step(Fabric& f, const SolveSettings& solve) {
    f.beregnF();
    return f.step(solve);
}

void expectSameReport(const SolveReport& a, const SolveReport& b) {
    EXPECT_EQ(a.sweeps, b.sweeps);
    EXPECT_EQ(std::memcmp(&a.residual, &b.residual, sizeof a.residual), 0);
    EXPECT_EQ(a.reachedTolerance, b.reachedTolerance);
}

TEST(MatrixBuildTest, TheCompactStepGivesTheLiteralStepsBitsUnderEveryOptionAndChange) {
    GlobalsGuard guard;
    const int before = stepThreads();
    // The small sheet steps on one thread, the large one on two.
    const struct {
        int grid;
        int threads;
    } sheets[] = {{6, 1}, {32, 2}};
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(testing::Message() << sheet.grid << " x " << sheet.grid);
        setStepThreads(sheet.threads);
        const auto compact = freshSheet(sheet.grid);
        const auto literal = freshSheet(sheet.grid);
        literal->matrixBuild = MatrixBuild::Rebuilt;
        // Each sheet's first step takes its mass, which the flag asks for
        // once in the process.
        step(*compact, SolveSettings());
        massDirty = true;
        step(*literal, SolveSettings());
        // The compact path fills none of the containers.
        EXPECT_TRUE(empty(compact->A) && empty(compact->dFdx) && empty(compact->M));
        for (const Change& change : kChanges) {
            SCOPED_TRACE(change.name);
            change.apply(*compact);
            change.apply(*literal);
            for (const auto& solve : kSolves) {
                SCOPED_TRACE(solve.name);
                const SolveReport report = step(*compact, solve.solve);
                expectSameReport(report, step(*literal, solve.solve));
                expectSame(*compact, *literal);
                // Finite, so that every value has bits to compare.
                ASSERT_TRUE(finite(literal->x));
            }
            // dt changed between the force evaluation and the step, and a
            // second step from the same evaluation with another dt.
            compact->beregnF();
            literal->beregnF();
            for (double factor : {1.25, 0.8}) {
                dt *= factor;
                expectSameReport(compact->step(), literal->step());
                expectSame(*compact, *literal);
            }
        }
    }
    setStepThreads(before);
}

}  // namespace
