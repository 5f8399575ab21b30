// Plain-array version of the cloth step; see flat_cloth.h.
#include "bench/lintor/flat_cloth/flat_cloth.h"

#include <algorithm>

namespace {

// Advances a mass-spring cloth by implicit time steps. The constructor fixes which particle pairs
// have a 3x3 block and where each spring adds into them; beregnF fills F, dFdx and dFdv from the
// current x and v; step builds a linear system for the accelerations from these, has solveJacobi
// relax it, then moves v and x. Each step needs a beregnF before it, since step leaves the forces
// of the old state behind. Grouping and order of the floating-point operations matter, because
// results are compared bit for bit.
constexpr double kGravity = Fabric::kGravity;
constexpr double kVelocityRetention = Fabric::kVelocityRetention;
constexpr double kOmega = Fabric::kOmega;
constexpr int kSweeps = SolveSettings::kDefaultSweeps;

// Rounds to float before the caller subtracts two particles; subtracting in double first could
// change the bits the spring kernel sees.
Vek3 particle(const std::vector<double>& a, int p) {
    return Vek3(static_cast<float>(a[3 * p]), static_cast<float>(a[3 * p + 1]),
                static_cast<float>(a[3 * p + 2]));
}

}  // namespace

FlatCloth::FlatCloth(const Fabric& built)
    : n(built.mesh.vertexCount),
      x(built.x.data, built.x.data + built.x.size),
      v(3 * n, 0.0),
      F(3 * n, 0.0),
      acc(3 * n, 0.0),
      fixed(fixedCount),
      w(built.w) {
    // Each row holds its own column, so even a particle without springs has a diagonal block, and
    // unique merges springs joining the same pair. Particle 1 with neighbours 5, 0 and 2 gets
    // columns 0, 1, 2, 5, and its diagSlot is rowStart[1] + 1.
    std::vector<std::vector<int>> columns(n);
    for (int p = 0; p < n; ++p) {
        columns[p].push_back(p);
    }
    for (int e = 0; e < built.mesh.edgeCount; ++e) {
        const Spring& s = *built.mesh.edges[e];
        columns[s.a].push_back(s.b);
        columns[s.b].push_back(s.a);
    }
    rowStart.assign(n + 1, 0);
    diagSlot.assign(n, 0);
    for (int p = 0; p < n; ++p) {
        std::vector<int>& c = columns[p];
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        rowStart[p + 1] = rowStart[p] + static_cast<int>(c.size());
        for (int j : c) {
            if (j == p) {
                diagSlot[p] = static_cast<int>(col.size());
            }
            col.push_back(j);
        }
    }
    // Binary search over the sorted columns of row i. An absent column is not detected, so ask
    // only for pairs entered above.
    auto slotOf = [&](int i, int j) {
        const auto begin = col.begin() + rowStart[i];
        const auto end = col.begin() + rowStart[i + 1];
        return static_cast<int>(std::lower_bound(begin, end, j) - col.begin());
    };
    std::vector<std::vector<RowSpring>> touching(n);
    for (int e = 0; e < built.mesh.edgeCount; ++e) {
        const Spring& s = *built.mesh.edges[e];
        springs.push_back({s.a, s.b, s.kind, s.rest});
        // Visiting the edges in index order fixes the order in which beregnF sums each row's
        // forces and blocks.
        touching[s.a].push_back({e, slotOf(s.a, s.b), false});
        touching[s.b].push_back({e, slotOf(s.b, s.a), true});
    }
    states.resize(springs.size());
    rowSpringStart.assign(1, 0);
    for (const std::vector<RowSpring>& row : touching) {
        rowSprings.insert(rowSprings.end(), row.begin(), row.end());
        rowSpringStart.push_back(static_cast<int>(rowSprings.size()));
    }
    const size_t blocks = col.size();
    dFdx.assign(9 * blocks, 0.0);
    dFdv.assign(9 * blocks, 0.0);
    for (std::vector<double>* m : {&A, &M, &hdFdv, &h2dFdx, &dFsum}) {
        m->assign(9 * blocks, 0.0);
    }
    filterBlocks.assign(9 * static_cast<size_t>(n), 0.0);
    // Identity for free particles; the blocks below fixed stay zero, so filtering a vector clears
    // the held particles' entries.
    for (int p = fixed; p < n; ++p) {
        filterBlocks[9 * p] = filterBlocks[9 * p + 4] = filterBlocks[9 * p + 8] = 1.0;
    }
    hv.assign(3 * n, 0.0);
    fSum.assign(3 * n, 0.0);
    dFdxHv.assign(3 * n, 0.0);
    rhs.assign(3 * n, 0.0);
    q.assign(3 * n, 0.0);
    bF.assign(3 * n, 0.0);
    diagInverse.assign(n, Mat3());
}

void FlatCloth::beregnF() {
    // Blocks gather with += below, so the last call's values would pile up; F is overwritten and
    // needs no clearing.
    std::fill(dFdx.begin(), dFdx.end(), 0.0);
    std::fill(dFdv.begin(), dFdv.end(), 0.0);
    const KindConstants constants;
    for (size_t e = 0; e < springs.size(); ++e) {
        const SpringEnds& spring = springs[e];
        const int a = spring.a;
        const int b = spring.b;
        states[e] = springState(particle(x, b) - particle(x, a), particle(v, b) - particle(v, a),
                                spring.rest, spring.kind, constants(spring.kind));
    }
    for (int p = 0; p < n; ++p) {
        double f[3] = {0.0, 0.0, kGravity * w};
        for (int k = rowSpringStart[p]; k < rowSpringStart[p + 1]; ++k) {
            const RowSpring& end = rowSprings[k];
            const SpringState& s = states[end.spring];
            const SpringConstants kindConstants = constants(s.kind);
            // Block numbers 0 and 1 belong to a's row, 2 and 3 to b's, each pair ordered column a,
            // then column b. A spring from 4 to 7 adds blocks 0 and 1 at (4,4) and (4,7), blocks 2
            // and 3 at (7,4) and (7,7).
            const int first = end.atB ? 2 : 0;
            const int slots[2] = {end.atB ? end.otherSlot : diagSlot[p],
                                  end.atB ? diagSlot[p] : end.otherSlot};
            for (int c = 0; c < 2; ++c) {
                const SpringBlock block = springBlock(s, kindConstants, first + c);
                double* kx = &dFdx[9 * static_cast<size_t>(slots[c])];
                double* kv = &dFdv[9 * static_cast<size_t>(slots[c])];
                for (int e = 0; e < 9; ++e) {
                    kx[e] += block.dFdx.m[e];
                    kv[e] += block.dFdv.m[e];
                }
            }
            addEndForce(f, s, end.atB);
        }
        for (int c = 0; c < 3; ++c) {
            F[3 * p + c] = f[c];
        }
    }
}

// y and xs must not overlap, since y[3p] is written before xs[3p] is read for the next component.
// The closing + 0.0 turns -0.0 into +0.0, which compare equal but differ in their bits.
void FlatCloth::applyFilter(double* y, const double* xs) const {
    for (int p = 0; p < n; ++p) {
        const double* b = &filterBlocks[9 * static_cast<size_t>(p)];
        for (int r = 0; r < 3; ++r) {
            y[3 * p + r] = ((b[3 * r] * xs[3 * p] + b[3 * r + 1] * xs[3 * p + 1]) +
                            b[3 * r + 2] * xs[3 * p + 2]) +
                           0.0;
        }
    }
}

// Weighted block Jacobi: a sweep sets q = (1 - kOmega) X + kOmega D^-1 (bF - R X), D being A's
// diagonal blocks and R the rest. X changes only after the whole sweep, so all rows read the
// previous sweep's values. No residual is tested, so the start values step leaves in acc influence
// the answer.
void FlatCloth::solveJacobi() {
    applyFilter(bF.data(), rhs.data());
    for (int i = 0; i < n; ++i) {
        Mat3 block;
        std::copy_n(&A[9 * static_cast<size_t>(diagSlot[i])], 9, block.m);
        diagInverse[i] = invertMat3(block);
    }
    double* X = acc.data();
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        for (int s = 0; s < n; ++s) {
            double r[3] = {0.0, 0.0, 0.0};
            for (int slot = rowStart[s]; slot < rowStart[s + 1]; ++slot) {
                const int j = col[slot];
                if (j == s) {
                    continue;
                }
                const double* b = &A[9 * static_cast<size_t>(slot)];
                for (int k = 0; k < 3; ++k) {
                    r[k] += (b[3 * k] * X[3 * j] + b[3 * k + 1] * X[3 * j + 1]) +
                            b[3 * k + 2] * X[3 * j + 2];
                }
            }
            for (int k = 0; k < 3; ++k) {
                r[k] = bF[3 * s + k] - r[k];
            }
            const Mat3& D = diagInverse[s];
            for (int k = 0; k < 3; ++k) {
                const double y = (D(k, 0) * r[0] + D(k, 1) * r[1]) + D(k, 2) * r[2];
                q[3 * s + k] = (1 - kOmega) * X[3 * s + k] + kOmega * y;
            }
        }
        applyFilter(X, q.data());
    }
}

// With the force linearised at x + h (v + h a) and v + h a, M a = force becomes (M - h dFdv - h^2
// dFdx) a = F + dFdx (h v), the system assembled here.
void FlatCloth::step() {
    const double h = dt;
    const size_t values = A.size();

    // Mass matrix, from the mass at the first step.
    if (!massBuilt) {
        for (int i = 0; i < n; ++i) {
            double* m = &M[9 * static_cast<size_t>(diagSlot[i])];
            m[0] = m[4] = m[8] = w;
        }
        massBuilt = true;
    }

    // A = M - (h dFdv + h^2 dFdx), one pass per stage as in Fabric::step.
    for (size_t k = 0; k < values; ++k) {
        hdFdv[k] = dFdv[k] * h;
    }
    for (size_t k = 0; k < values; ++k) {
        h2dFdx[k] = dFdx[k] * (h * h);
    }
    for (size_t k = 0; k < values; ++k) {
        dFsum[k] = hdFdv[k] + h2dFdx[k];
    }
    // M is stored on the diagonal blocks only; elsewhere A is -dFsum.
    for (int i = 0; i < n; ++i) {
        for (int slot = rowStart[i]; slot < rowStart[i + 1]; ++slot) {
            const size_t base = 9 * static_cast<size_t>(slot);
            if (col[slot] == i) {
                for (int k = 0; k < 9; ++k) {
                    A[base + k] = M[base + k] - dFsum[base + k];
                }
            } else {
                for (int k = 0; k < 9; ++k) {
                    A[base + k] = -dFsum[base + k];
                }
            }
        }
    }

    for (int k = 0; k < 3 * n; ++k) {
        acc[k] = k < 3 * fixed ? 0.0 : F[k];
    }

    // rhs = F + dFdx (h v).
    for (int k = 0; k < 3 * n; ++k) {
        hv[k] = v[k] * h;
    }
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < 3; ++r) {
            dFdxHv[3 * i + r] = 0.0;
        }
        for (int slot = rowStart[i]; slot < rowStart[i + 1]; ++slot) {
            const double* b = &dFdx[9 * static_cast<size_t>(slot)];
            const int c = col[slot];
            for (int r = 0; r < 3; ++r) {
                dFdxHv[3 * i + r] = ((b[3 * r] * hv[3 * c] + b[3 * r + 1] * hv[3 * c + 1]) +
                                     b[3 * r + 2] * hv[3 * c + 2]) +
                                    dFdxHv[3 * i + r];
            }
        }
    }
    for (int k = 0; k < 3 * n; ++k) {
        fSum[k] = F[k] + dFdxHv[k];
    }
    for (int k = 0; k < 3 * n; ++k) {
        rhs[k] = fSum[k] * 1.0;
    }

    solveJacobi();

    for (int k = 0; k < 3 * n; ++k) {
        // Damped only after the solve, so the right-hand side used the undamped velocity.
        v[k] *= kVelocityRetention;
    }
    for (int k = 0; k < 3 * n; ++k) {
        // x moves with the updated velocity, formed here before v itself changes; swapping the two
        // lines would count h * acc twice. With h = 0.1, v = 1 and acc = 2, x gains 0.12 and v
        // becomes 1.2.
        x[k] += h * (h * acc[k] + v[k]);
        v[k] += h * acc[k];
    }
}
