/*
 * Advances a cloth-like sheet of point masses by one implicit time step on the CPU, in double
 * precision. Springs join each point to its neighbours within two rows and columns. A step
 * computes forces and their derivatives from the current positions and velocities, assembles a
 * sparse block system, solves it with preconditioned conjugate gradients, then updates velocity
 * before position. Row 0 is held fixed by zeroing its entries in the vectors the solver works on.
 */
#include "tests/vevra/cpu_reference/cpu_reference.h"

#include <cmath>

namespace referanse {

namespace {

double dot(const Vek& a, const Vek& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vek minus(const Vek& a, const Vek& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// A zero denominator gives 0 instead of infinity or NaN, which lets the solver keep iterating
// harmlessly once the residual is exactly zero.
double kvotient(double teller, double nevner) {
    return nevner == 0.0 ? 0.0 : teller / nevner;
}

double summer(const std::vector<Vek>& a, const std::vector<Vek>& b) {
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        s += dot(a[i], b[i]);
    }
    return s;
}

// a + f b
std::vector<Vek> pluss(const std::vector<Vek>& a, double f, const std::vector<Vek>& b) {
    std::vector<Vek> c(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int e = 0; e < 3; ++e) {
            c[i][e] = a[i][e] + f * b[i][e];
        }
    }
    return c;
}

}  // namespace

// Points are numbered row by row, 2 apart along a row and 1 between rows: with width 4, point 6
// starts at (4, 1, 0). The copy in m_start later supplies the spring rest lengths.
Ark::Ark(int width, int height) : m_width(width), m_height(height) {
    const int n = width * height;
    x.resize(n);
    v.assign(n, Vek{0, 0, 0});
    for (int p = 0; p < n; ++p) {
        x[p] = {2.0 * (p % width), 1.0 * (p / width), 0.0};
    }
    m_start = x;
}

// Slots 1 to 25 scan a 5x5 window around p; slot 13 is p itself and slot 0 holds the diagonal
// block, so neither is a partner. Slot 14 is one column to the right.
int Ark::partner(int p, int k) const {
    if (k == 0 || k == 13) {
        return -1;
    }
    const int qc = p % m_width + (k - 1) % 5 - 2;
    const int qr = p / m_width + (k - 1) / 5 - 2;
    // Columns need their own check: with width 4, p = 4 and k = 12 give column -1 in row 1, which
    // would otherwise wrap to point 3.
    if (qc < 0 || qc >= m_width || qr < 0 || qr >= m_height) {
        return -1;
    }
    return qr * m_width + qc;
}

std::vector<Vek> Ark::filtrer(const std::vector<Vek>& a) const {
    std::vector<Vek> c(a.size(), Vek{0, 0, 0});
    for (size_t p = m_width; p < a.size(); ++p) {
        c[p] = a[p];
    }
    return c;
}

// S (M a) over the diagonal and every partner.
std::vector<Vek> Ark::mulFil(const std::vector<BlokkRad>& M, const std::vector<Vek>& a) const {
    std::vector<Vek> c(a.size(), Vek{0, 0, 0});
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
    return filtrer(c);
}

void Ark::krefter() {
    const int n = m_width * m_height;
    const Blokk null = {Vek{0, 0, 0}, Vek{0, 0, 0}, Vek{0, 0, 0}};
    F.assign(n, Vek{0, 0, kTyngde * kMasse});
    DFDX.assign(n, BlokkRad{});
    DFDV.assign(n, BlokkRad{});
    // Each spring is visited from both ends, as slot k from one and 26 - k from the other, so a
    // pass writes only to row p.
    for (int p = 0; p < n; ++p) {
        DFDX[p].fill(null);
        DFDV[p].fill(null);
        for (int k = 1; k < 26; ++k) {
            const int q = partner(p, k);
            if (q < 0) {
                continue;
            }
            const Vek d = minus(x[q], x[p]);
            const Vek d0 = minus(m_start[q], m_start[p]);
            double L = std::sqrt(dot(d, d));
            const double ext = L - std::sqrt(dot(d0, d0));
            // Coincident points have d = 0, so the tiny divisor makes the direction zero and the
            // spring adds no force. ext is already taken from the true length.
            if (L == 0.0) {
                L = 1e-22;
            }
            const Vek nv = {d[0] / L, d[1] / L, d[2] / L};
            const double s = dot(nv, minus(v[q], v[p]));
            for (int e = 0; e < 3; ++e) {
                F[p][e] += nv[e] * (kKs * ext + kKd * s);
                for (int m = 0; m < 3; ++m) {
                    // Only stiffness along the spring is kept; the term for its change of
                    // direction is left out. The diagonal block collects the negated sum of the
                    // partner blocks.
                    DFDX[p][k][e][m] = kKs * nv[e] * nv[m];
                    DFDV[p][k][e][m] = kKd * nv[e] * nv[m];
                    DFDX[p][0][e][m] -= DFDX[p][k][e][m];
                    DFDV[p][0][e][m] -= DFDV[p][k][e][m];
                }
            }
        }
    }
}

void Ark::step() {
    const int n = m_width * m_height;
    const double h = kDt;
    krefter();

    A.assign(n, BlokkRad{});
    for (int p = 0; p < n; ++p) {
        for (int k = 0; k < 26; ++k) {
            for (int e = 0; e < 3; ++e) {
                for (int m = 0; m < 3; ++m) {
                    const double masse = (k == 0 && e == m) ? kMasse : 0.0;
                    A[p][k][e][m] = masse - h * DFDV[p][k][e][m] - h * h * DFDX[p][k][e][m];
                }
            }
        }
    }

    std::vector<Vek> hv = pluss(std::vector<Vek>(n, Vek{0, 0, 0}), h, v);
    // The right-hand side carries no overall factor h, so DV is an acceleration; the velocity
    // update at the end multiplies by h.
    b = filtrer(pluss(F, 1.0, mulFil(DFDX, hv)));

    P.resize(n);
    P1.resize(n);
    for (int p = 0; p < n; ++p) {
        for (int e = 0; e < 3; ++e) {
            P[p][e] = A[p][0][e][e];
            P1[p][e] = kvotient(1.0, P[p][e]);
        }
    }
    auto forbehandlet = [&](const std::vector<Vek>& r) {
        std::vector<Vek> s(n);
        for (int p = 0; p < n; ++p) {
            for (int e = 0; e < 3; ++e) {
                s[p][e] = P1[p][e] * r[p][e];
            }
        }
        return filtrer(s);
    };

    DV = filtrer(F);
    std::vector<Vek> r = pluss(b, -1.0, mulFil(A, DV));
    std::vector<Vek> c = forbehandlet(r);
    double delta = summer(r, c);
    // The iteration count is fixed by sheet size, with no residual test: a 4x4 sheet gets 12.
    const int iterasjoner = 3 * (m_width + m_height) / 2;
    for (int i = 0; i < iterasjoner; ++i) {
        const std::vector<Vek> q = mulFil(A, c);
        // This is delta / (c·q), nested so that either value being zero yields a step of 0.
        const double alfa = kvotient(1.0, kvotient(summer(c, q), delta));
        DV = pluss(DV, alfa, c);
        r = pluss(r, -alfa, q);
        const std::vector<Vek> s = forbehandlet(r);
        const double deltaNy = summer(r, s);
        c = filtrer(pluss(s, kvotient(deltaNy, delta), c));
        delta = deltaNy;
    }
    DV = filtrer(DV);

    for (int p = 0; p < n; ++p) {
        for (int e = 0; e < 3; ++e) {
            // Position uses the velocity just updated. Row 0 stays put because its DV is zero and
            // its velocity starts at zero.
            v[p][e] = kDemping * v[p][e] + h * DV[p][e];
            x[p][e] += h * v[p][e];
        }
    }
}

}  // namespace referanse
