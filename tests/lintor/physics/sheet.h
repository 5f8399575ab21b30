// Helpers for tests that build cloth objects of their own instead of using
// the process-wide one: a fresh sheet at rest, a bare object with a handful
// of particles and springs, and a guard that restores the global settings a
// test changes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lintor/physics/fabric.h"

// A sheet built by Fabric::init; its first step builds its own mass matrix.
inline std::unique_ptr<Fabric> freshSheet(int grid = GRID_N) {
    auto f = std::make_unique<Fabric>();
    testing::internal::CaptureStdout();
    f->init(grid);
    testing::internal::GetCapturedStdout();
    massDirty = true;
    return f;
}

// A Fabric of n particles at the origin with room for springs, sized the way
// Fabric::init sizes it; its filter frees every particle from `fixed` on.
inline std::unique_ptr<Fabric> bareFabric(int n, int fixed = 0) {
    auto f = std::make_unique<Fabric>();
    for (int p = 0; p < n; ++p) {
        f->mesh.addVertex(new Vek3());
    }
    for (SMatrise* m :
         {&f->dFdx, &f->dFdv, &f->A, &f->M, &f->hdFdv, &f->h2dFdx, &f->dFsum, &f->filter}) {
        m->resize(n, n);
    }
    for (Array* a : {&f->F, &f->v, &f->x, &f->acc, &f->rhs, &f->hv, &f->dFdxHv, &f->fSum}) {
        a->resize(3 * n);
    }
    fixedCount = fixed;
    for (int p = 0; p < n; ++p) {
        f->filter(p, p) = p < fixed ? Mat3::zero() : Mat3::identity();
    }
    f->w = 1.0;
    massDirty = true;
    return f;
}

inline void addSpring(Fabric& f, int kind, int a, int b, double rest) {
    currentKind = kind;
    f.mesh.addEdge(new Spring(a, b, -1, -1, -1, -1, -1, -1, rest));
}

// Restores every global setting at the end of the test: every tunable, the
// fixed count, the mass flag and the kind for new springs.
class GlobalsGuard {
  public:
    GlobalsGuard() : fixed_(fixedCount), massDirty_(massDirty), kind_(currentKind) {
        for (size_t i = 0; i < kTunableCount; ++i) {
            tunables_.push_back(*kTunables[i].value);
        }
    }
    ~GlobalsGuard() {
        for (size_t i = 0; i < kTunableCount; ++i) {
            *kTunables[i].value = tunables_[i];
        }
        fixedCount = fixed_;
        massDirty = massDirty_;
        currentKind = kind_;
    }

  private:
    std::vector<double> tunables_;
    int fixed_;
    bool massDirty_;
    int kind_;
};
