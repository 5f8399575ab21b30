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

// sigma of the blocks on the diagonal, (a, a) and (b, b), and off it.
constexpr double kSigma[2] = {1.0, -1.0};

// One spring evaluated: everything its force and blocks are made of.
struct SpringState {
    Vek3 force;         // on end a, N; end b takes its opposite
    Vek3 direction[2];  // u_a, u_b
    float G[2];         // G for each kSigma
    double extension;   // e, m
    double rate;        // s, m/s
    SpringConstants k;
};

// Block 0 (a, a), 1 (a, b), 2 (b, a) or 3 (b, b) of one spring: dF/dx in
// N/m, dF/dv in N s/m.
struct SpringBlock {
    Mat3 dFdx;
    Mat3 dFdv;
};

// d = x_b - x_a in metres, dv = v_b - v_a in m/s, rest in metres.
[[gnu::always_inline]] inline SpringState springState(const Vek3& d, const Vek3& dv, double rest,
                                                      SpringConstants k) {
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
    s.direction[0] = towardA;
    s.direction[1] = towardB;
    for (int i = 0; i < 2; ++i) {
        s.G[i] = static_cast<float>(kSigma[i] * g);
    }
    s.extension = extension;
    s.rate = rate;
    s.k = k;
    return s;
}

[[gnu::always_inline]] inline SpringBlock springBlock(const SpringState& s, int block) {
    const int rowEnd = block / 2;
    const int colEnd = block % 2;
    const Mat3 nnT = outer(s.direction[rowEnd], s.direction[colEnd]);
    const double sigmaG = s.G[rowEnd == colEnd ? 0 : 1];
    SpringBlock out;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            out.dFdx(row, col) = row == col ? -s.k.ks * (sigmaG * s.extension + nnT(row, col)) -
                                                  sigmaG * s.rate * s.k.kd
                                            : -s.k.ks * nnT(row, col);
        }
    }
    for (int e = 0; e < 9; ++e) {
        out.dFdv.m[e] = -s.k.kd * nnT.m[e];
    }
    return out;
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
