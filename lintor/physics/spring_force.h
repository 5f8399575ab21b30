// The force of one damped spring and its blocks of dF/dx and dF/dv, as pure
// functions of the spring's state: the library's force evaluation and the
// benchmark's flat-array step both call them, so the two cannot drift apart.
// springState evaluates a spring once (the length, its root and reciprocal,
// the directions); springBlock forms any of its four blocks from that, so a
// block row can collect its springs' blocks itself.
//
// For a spring from a to b with d = x_b - x_a, L = |d|, rest length r,
// u_b = d / L (unit, a to b), u_a = -u_b, extension e = L - r and rate
// s = u_b . (v_b - v_a), the force on a is
//
//     f_a = u_b (ks e + kd s),    f_b = -f_a,
//
// and with sigma = +1 for the blocks (a, a), (b, b), -1 for (a, b), (b, a),
// G = float(sigma g) and g = 1/L - |d|^2/L^3, the blocks (i, j) are
//
//     dF/dx (i, j) = -ks u_i u_j^T - G (ks e + kd s) I,
//     dF/dv (i, j) = -kd u_i u_j^T.
//
// g vanishes in exact arithmetic (|d|^2 = L^2); what is left of it is a
// rounding residue, and the diagonal term is kept because the cloth's pinned
// trajectories include it.
//
// d, v_b - v_a, the directions and the force are single-precision vectors;
// lengths, coefficients and the blocks are double. The pinned results depend
// on the order of every operation below, not only on the formula.
//
// A state keeps u_b and G for sigma = +1 only: u_a = float(d (-1/L)) is
// exactly -u_b and float(-g) exactly -float(g), since negation is exact and
// rounding symmetric about zero. It keeps the spring's kind, not its
// constants, which the rows that form the blocks look up from the same
// tunables the evaluation read. So a state is 48 bytes, not 80, and every
// number it gives is the same. A NaN's sign is another matter: IEEE 754
// leaves it open, and the processor takes it from one of the operands, the
// one the compiler happens to place there; with this state the dump of a
// sheet that has blown up shows some "nan" where it showed "-nan".
#pragma once

#include <cmath>

#include "lintor/physics/mat3.h"
#include "lintor/physics/vek3.h"

// Stands in for the length of a spring whose ends coincide, metres: the
// direction and the force are then zero, and g = 1/L makes the diagonal term
// of dF/dx huge.
constexpr double kZeroLength = 1e-22;

struct SpringConstants {
    double ks;  // spring constant, N/m
    double kd;  // damping constant, N s/m
};

// One spring evaluated: everything its force and blocks are made of.
struct SpringState {
    Vek3 force;        // on end a, N; end b takes its opposite
    Vek3 direction;    // u_b; u_a is its opposite
    float G;           // G for sigma = +1; for -1 its opposite
    int kind;          // the spring's kind, whose constants form its blocks
    double extension;  // e, m
    double rate;       // s, m/s
};
static_assert(sizeof(SpringState) == 48, "a spring state is three 16-byte words");

// Block 0 (a, a), 1 (a, b), 2 (b, a) or 3 (b, b) of one spring: dF/dx in
// N/m, dF/dv in N s/m.
struct SpringBlock {
    Mat3 dFdx;
    Mat3 dFdv;
};

// d = x_b - x_a in metres, dv = v_b - v_a in m/s, rest in metres; the
// spring's kind and k its constants.
[[gnu::always_inline]] inline SpringState springState(const Vek3& d, const Vek3& dv, double rest,
                                                      int kind, SpringConstants k) {
    const double lengthSquared = d.dot(d);
    double length = std::sqrt(lengthSquared);
    const double extension = length - rest;
    if (length == 0.0) {
        length = kZeroLength;
    }
    const double inverseLength = 1.0 / length;
    const Vek3 towardA = d.scaled(-inverseLength);
    const Vek3 towardB = d.scaled(inverseLength);
    const double rate = towardB.dot(dv);
    const double g =
        inverseLength - lengthSquared * (inverseLength * inverseLength * inverseLength);

    SpringState s;
    s.force = towardA.scaled(-k.ks * extension - k.kd * rate);
    s.direction = towardB;
    s.G = static_cast<float>(g);
    s.kind = kind;
    s.extension = extension;
    s.rate = rate;
    return s;
}

// u_a for end 0, u_b for end 1.
[[gnu::always_inline]] inline Vek3 endDirection(const SpringState& s, int end) {
    return end == 0 ? Vek3(-s.direction.x, -s.direction.y, -s.direction.z) : s.direction;
}

// k the constants of the spring's kind.
[[gnu::always_inline]] inline SpringBlock springBlock(const SpringState& s, SpringConstants k,
                                                      int block) {
    const int rowEnd = block / 2;
    const int colEnd = block % 2;
    const Mat3 nnT = outer(endDirection(s, rowEnd), endDirection(s, colEnd));
    const double sigmaG = rowEnd == colEnd ? s.G : -s.G;
    SpringBlock out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            out.dFdx(row, col) =
                row == col ? -k.ks * (sigmaG * s.extension + nnT(row, col)) - sigmaG * s.rate * k.kd
                           : -k.ks * nnT(row, col);
        }
    }
    for (int e = 0; e < 9; ++e) {
        out.dFdv.m[e] = -k.kd * nnT.m[e];
    }
    return out;
}

// The upper triangle (row by row: (0, 0), (0, 1), (0, 2), (1, 1), (1, 2),
// (2, 2)) of the spring's diagonal blocks, (a, a) and (b, b), which are the
// same bits: springBlock's elements, formed as it forms them, without the
// lower triangle, which mirrors the upper.
[[gnu::always_inline]] inline void springDiagonalBlock(const SpringState& s, SpringConstants k,
                                                       double dFdx[6], double dFdv[6]) {
    const double u[3] = {s.direction.x, s.direction.y, s.direction.z};
    const double G = s.G;
    int e = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = row; col < 3; ++col, ++e) {
            const double nn = u[row] * u[col];
            dFdx[e] = row == col ? -k.ks * (G * s.extension + nn) - G * s.rate * k.kd : -k.ks * nn;
            dFdv[e] = -k.kd * nn;
        }
    }
}

// Adds the spring's force to the force of the particle at one of its ends, in N: the force on
// end a, or its opposite on end b.
[[gnu::always_inline]] inline void addEndForce(double f[3], const SpringState& s, bool atB) {
    if (atB) {
        f[0] -= s.force.x;
        f[1] -= s.force.y;
        f[2] -= s.force.z;
    } else {
        f[0] += s.force.x;
        f[1] += s.force.y;
        f[2] += s.force.z;
    }
}
