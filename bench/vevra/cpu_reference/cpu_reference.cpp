/*
 * Advances a sheet of particles by one implicit time step at a time. A step fills F, DFDX and DFDV
 * from the current x and v, assembles A and b from them, solves A DV = b by preconditioned
 * conjugate gradients and then moves v and x by DV. The order matters, since each stage reads what
 * the one before it left in the members. Row 0 stays out of the solve because its entries are
 * zeroed in the products and vectors.
 */
#include "bench/vevra/cpu_reference/cpu_reference.h"

#include <cmath>

namespace reference {

namespace {

double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec minus(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The GPU step's bound below which a scalar of the solve counts as zero: a
// quotient of which either term is below it is 0, so that a solve whose
// residual is spent leaves its iterate as it is.
constexpr double kZeroBound = 1e-30;

double quotient(double numerator, double denominator) {
    if (std::abs(numerator) < kZeroBound || std::abs(denominator) < kZeroBound) {
        return 0.0;
    }
    return numerator / denominator;
}

double reciprocal(double a) {
    return a == 0.0 ? 0.0 : 1.0 / a;
}

// The scalar product over all particles.
double dotAll(const std::vector<Vec>& a, const std::vector<Vec>& b) {
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        s += dot(a[i], b[i]);
    }
    return s;
}

// a + f b
std::vector<Vec> plus(const std::vector<Vec>& a, double f, const std::vector<Vec>& b) {
    std::vector<Vec> c(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int e = 0; e < 3; ++e) {
            c[i][e] = a[i][e] + f * b[i][e];
        }
    }
    return c;
}

}  // namespace

Sheet::Sheet(int width, int height)
    : iterations(3 * (width + height) / 2), m_width(width), m_height(height) {
    const int n = width * height;
    x.resize(n);
    v.assign(n, Vec{0, 0, 0});
    for (int p = 0; p < n; ++p) {
        x[p] = {2.0 * (p % width), 1.0 * (p / width), 0.0};
    }
    // Rest lengths are taken from this copy, so moving x before a step stretches the springs
    // rather than redefining them.
    m_start = x;
}

// Slots run row by row through a 5 by 5 square around p: k = 1 is two columns and two rows back, k
// = 15 is (14 % 5 - 2, 14 / 5 - 2) = (2, 0), two columns on. Slot 13 would be p itself. Column and
// row are tested apart, because a column past the edge would otherwise wrap into a neighbouring
// row.
int Sheet::partner(int p, int k) const {
    if (k == 0 || k == 13) {
        return -1;
    }
    const int qc = p % m_width + (k - 1) % 5 - 2;
    const int qr = p / m_width + (k - 1) / 5 - 2;
    if (qc < 0 || qc >= m_width || qr < 0 || qr >= m_height) {
        return -1;
    }
    return qr * m_width + qc;
}

std::vector<Vec> Sheet::filtered(const std::vector<Vec>& a) const {
    std::vector<Vec> c(a.size(), Vec{0, 0, 0});
    // Row 0 is the first m_width indices, so the copy starts after them.
    for (size_t p = m_width; p < a.size(); ++p) {
        c[p] = a[p];
    }
    return c;
}

// S (M a) over the diagonal and every partner.
std::vector<Vec> Sheet::mulFiltered(const std::vector<BlockRow>& M,
                                    const std::vector<Vec>& a) const {
    std::vector<Vec> c(a.size(), Vec{0, 0, 0});
    for (size_t p = 0; p < a.size(); ++p) {
        for (int k = 0; k < 26; ++k) {
            const int q = k == 0 ? static_cast<int>(p) : partner(static_cast<int>(p), k);
            if (q < 0) {
                continue;
            }
            for (int e = 0; e < 3; ++e) {
                c[p][e] += dot(M[p][k][e], a[q]);
            }
        }
    }
    return filtered(c);
}

void Sheet::forces() {
    const int n = m_width * m_height;
    const Block null = {Vec{0, 0, 0}, Vec{0, 0, 0}, Vec{0, 0, 0}};
    F.assign(n, Vec{0, 0, kGravity * kMass});
    DFDX.assign(n, BlockRow{});
    DFDV.assign(n, BlockRow{});
    for (int p = 0; p < n; ++p) {
        DFDX[p].fill(null);
        DFDV[p].fill(null);
        for (int k = 1; k < 26; ++k) {
            const int q = partner(p, k);
            if (q < 0) {
                continue;
            }
            const Vec d = minus(x[q], x[p]);
            const Vec d0 = minus(m_start[q], m_start[p]);
            double L = std::sqrt(dot(d, d));
            const double ext = L - std::sqrt(dot(d0, d0));
            // With both ends at one point d is zero too, so nv becomes zero and the spring adds no
            // force; the tiny L only keeps 0 / 0 out.
            if (L == 0.0) {
                L = 1e-22;
            }
            const Vec nv = {d[0] / L, d[1] / L, d[2] / L};
            const double s = dot(nv, minus(v[q], v[p]));
            for (int e = 0; e < 3; ++e) {
                // nv points from p to q, so a stretched spring pulls p towards q: an extension of
                // 0.1 m gives 10000 * 0.1 = 1000 N.
                F[p][e] += nv[e] * (kKs * ext + kKd * s);
                for (int m = 0; m < 3; ++m) {
                    DFDX[p][k][e][m] = kKs * nv[e] * nv[m];
                    DFDV[p][k][e][m] = kKd * nv[e] * nv[m];
                    // The diagonal block is minus the sum of the others, so shifting the whole
                    // sheet alike changes no spring force.
                    DFDX[p][0][e][m] -= DFDX[p][k][e][m];
                    DFDV[p][0][e][m] -= DFDV[p][k][e][m];
                }
            }
        }
    }
}

void Sheet::step() {
    const int n = m_width * m_height;
    const double h = kDt;
    forces();

    A.assign(n, BlockRow{});
    for (int p = 0; p < n; ++p) {
        for (int k = 0; k < 26; ++k) {
            for (int e = 0; e < 3; ++e) {
                for (int m = 0; m < 3; ++m) {
                    const double mass = (k == 0 && e == m) ? kMass : 0.0;
                    A[p][k][e][m] = mass - h * DFDV[p][k][e][m] - h * h * DFDX[p][k][e][m];
                }
            }
        }
    }

    std::vector<Vec> hv = plus(std::vector<Vec>(n, Vec{0, 0, 0}), h, v);
    // The right-hand side is not multiplied by h, so DV is a velocity change per second; the
    // integration below supplies the h.
    b = filtered(plus(F, 1.0, mulFiltered(DFDX, hv)));

    P.resize(n);
    P1.resize(n);
    for (int p = 0; p < n; ++p) {
        for (int e = 0; e < 3; ++e) {
            P[p][e] = A[p][0][e][e];
            P1[p][e] = reciprocal(P[p][e]);
        }
    }
    auto preconditioned = [&](const std::vector<Vec>& r) {
        std::vector<Vec> s(n);
        for (int p = 0; p < n; ++p) {
            for (int e = 0; e < 3; ++e) {
                s[p][e] = P1[p][e] * r[p][e];
            }
        }
        return filtered(s);
    };

    DV = filtered(F);
    std::vector<Vec> r = plus(b, -1.0, mulFiltered(A, DV));
    std::vector<Vec> c = preconditioned(r);
    double delta = dotAll(r, c);
    for (int i = 0; i < iterations; ++i) {
        const std::vector<Vec> q = mulFiltered(A, c);
        // This is delta / (c . q) as two guarded quotients: a spent delta makes the inner one 0,
        // which makes alpha 0, and DV stays as it is.
        const double alpha = quotient(1.0, quotient(dotAll(c, q), delta));
        DV = plus(DV, alpha, c);
        r = plus(r, -alpha, q);
        const std::vector<Vec> s = preconditioned(r);
        const double deltaNew = dotAll(r, s);
        c = filtered(plus(s, quotient(deltaNew, delta), c));
        delta = deltaNew;
    }
    DV = filtered(DV);

    for (int p = 0; p < n; ++p) {
        for (int e = 0; e < 3; ++e) {
            v[p][e] = kVelocityDamping * v[p][e] + h * DV[p][e];
            // Reads the velocity just updated, so v has to be written first.
            x[p][e] += h * v[p][e];
        }
    }
}

}  // namespace reference
