// Mat3: a row-major 3x3 block of doubles, element (r, c) at m[3r + c]. It is
// the block of every block-sparse matrix and of the solver's cached inverse
// diagonal blocks.
#pragma once

#include "lintor/physics/vek3.h"

class Mat3 {
  public:
    double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    Mat3() = default;
    Mat3(const Mat3&) = default;
    Mat3& operator=(const Mat3&) = default;

    static Mat3 zero() { return Mat3(); }
    static Mat3 identity() {
        Mat3 e;
        e.m[0] = e.m[4] = e.m[8] = 1.0;
        return e;
    }

    double& operator()(int r, int c) { return m[3 * r + c]; }
    double operator()(int r, int c) const { return m[3 * r + c]; }

    Mat3& operator+=(const Mat3& c) {
        for (int k = 0; k < 9; ++k) {
            m[k] += c.m[k];
        }
        return *this;
    }
    Mat3 operator-() const {
        Mat3 n;
        for (int k = 0; k < 9; ++k) {
            n.m[k] = -m[k];
        }
        return n;
    }
    Mat3 scaled(double s) const {
        Mat3 p;
        for (int k = 0; k < 9; ++k) {
            p.m[k] = m[k] * s;
        }
        return p;
    }
};

// Element (r, c) = u_r * v_c, the exact product of two floats kept in double.
inline Mat3 outer(const Vek3& u, const Vek3& v) {
    const double ur[3] = {u.x, u.y, u.z};
    const double vc[3] = {v.x, v.y, v.z};
    Mat3 o;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            o.m[3 * r + c] = ur[r] * vc[c];
        }
    }
    return o;
}

// Gauss-Jordan inverse without row exchanges. A zero diagonal element of B
// (|v| <= 1e-7) first gets the rows below with a non-zero entry in its column
// added to its row; the elimination then prints a diagnostic for each such
// pivot, waits for one character on standard input (going on at end of
// input) and continues with the same data. There is no error result.
Mat3 invertMat3(const Mat3& B);
// Whether invertMat3(B) stops at a zero pivot to report it.
bool hasZeroPivot(const Mat3& B);

// How invertMat3 reports a zero pivot. By default it shows the message on standard output and
// waits for a character, lintor's own debugging stop; a tool that must not wait gives another
// report, which is then called instead, with the same message, from the thread that inverts.
using ZeroPivotReport = void (*)(const char* message);
void reportZeroPivotsWith(ZeroPivotReport report);
// The default report: the message on standard output, then a wait for one character (end of
// input goes on).
void pauseOnZeroPivot(const char* message);
