// The step's system matrix written into the blocks the step before left:
//
//     hdFdv  = h dF/dv,   h2dFdx = h^2 dF/dx,
//     dFsum  = hdFdv + h2dFdx,   A = M - dFsum,
//
// in one walk along every row of the seven matrices, instead of one pass of
// scale, scale, add and subtract each. Every element is formed with the
// operations of those four, in their order, from the same operands, so the
// blocks are theirs to the bit; what the walk saves is reading each
// intermediate matrix back from memory. It takes the common shape of the
// cloth's rows: dF/dv, dF/dx and the three intermediate matrices with the
// same blocks, and A with those merged with M's. Any other shape is left to
// the operations' own update forms.
#include "lintor/physics/fabric.h"
#include "lintor/sparse/parallel.h"

namespace {

bool samePlace(const SNode* node, const SNode* as) {
    return node != nullptr && node->row == as->row && node->col == as->col;
}

// The matrices' rows walked together.
struct SystemRow {
    const SNode* dv;
    const SNode* dx;
    SNode* hv;
    SNode* hx;
    SNode* sum;
    const SNode* m;
    SNode* a;
};

// A's block for M's node alone: a copy of M's.
bool copyMassBlock(SystemRow& r) {
    if (!samePlace(r.a, r.m)) {
        return false;
    }
    r.a->block = r.m->block;
    r.a = r.a->next;
    r.m = r.m->next;
    return true;
}

// One column of the Jacobians' row: its blocks of the three intermediate
// matrices and of A, which subtracts the sum from M's block or negates it.
bool writeColumn(SystemRow& r, double h, double hSquared) {
    if (!samePlace(r.dx, r.dv) || !samePlace(r.hv, r.dv) || !samePlace(r.hx, r.dv) ||
        !samePlace(r.sum, r.dv)) {
        return false;
    }
    const bool withMass = r.m != nullptr && r.m->col == r.dv->col;
    if (!samePlace(r.a, withMass ? r.m : r.dv)) {
        return false;
    }
    for (int k = 0; k < 9; ++k) {
        const double hv = r.dv->block.m[k] * h;
        const double hx = r.dx->block.m[k] * hSquared;
        r.hv->block.m[k] = hv;
        r.hx->block.m[k] = hx;
        r.sum->block.m[k] = hv + hx;
    }
    if (withMass) {
        for (int k = 0; k < 9; ++k) {
            r.a->block.m[k] = r.m->block.m[k] - r.sum->block.m[k];
        }
        r.m = r.m->next;
    } else {
        for (int k = 0; k < 9; ++k) {
            r.a->block.m[k] = -r.sum->block.m[k];
        }
    }
    r.dv = r.dv->next;
    r.dx = r.dx->next;
    r.hv = r.hv->next;
    r.hx = r.hx->next;
    r.sum = r.sum->next;
    r.a = r.a->next;
    return true;
}

}  // namespace

bool Fabric::writeSystemMatrixInPlace(double h) {
    const int n = M.nRows;
    for (const SMatrise* m : {&dFdv, &dFdx, &hdFdv, &h2dFdx, &dFsum, &A}) {
        if (m->nRows != n) {
            return false;
        }
    }
    const double hSquared = h * h;
    bool kept = true;
#pragma omp parallel for schedule(dynamic, kParallelChunk) reduction(&& : kept) \
    if (stepsInParallel(n))
    for (int i = 0; i < n; ++i) {
        SystemRow r{dFdv.rows[i],  dFdx.rows[i], hdFdv.rows[i], h2dFdx.rows[i],
                    dFsum.rows[i], M.rows[i],    A.rows[i]};
        bool whole = true;
        while (whole && r.dv != nullptr) {
            while (whole && r.m != nullptr && r.m->col < r.dv->col) {
                whole = copyMassBlock(r);
            }
            whole = whole && writeColumn(r, h, hSquared);
        }
        while (whole && r.m != nullptr) {
            whole = copyMassBlock(r);
        }
        kept = whole && r.dx == nullptr && r.hv == nullptr && r.hx == nullptr && r.sum == nullptr &&
               r.a == nullptr && kept;
    }
    return kept;
}
