// Gauss-Jordan inversion of a 3x3 block without row exchanges. Every row
// operation is applied to the working copy W and to E (which becomes the
// inverse) over all three columns. The zero tests look at the input block,
// not at W, so a repaired pivot is still reported.
#include "lintor/physics/mat3.h"

#include <cstdio>

namespace {

// A value within [-1e-7, 1e-7] counts as zero.
constexpr double kZeroTolerance = 0.0000001;

bool isZero(double v) {
    return v - kZeroTolerance <= 0 && v + kZeroTolerance >= 0;
}

ZeroPivotReport zeroPivotReport = pauseOnZeroPivot;

void addRow(Mat3& m, int to, int from) {
    for (int c = 0; c < 3; ++c) {
        m(to, c) += m(from, c);
    }
}

void subtractRow(Mat3& m, int to, double f, int from) {
    for (int c = 0; c < 3; ++c) {
        m(to, c) -= f * m(from, c);
    }
}

// A zero pivot of B gets every row with a non-zero entry in its column added
// to its row.
void repairZeroPivots(const Mat3& B, Mat3& W, Mat3& E) {
    for (int r = 0; r < 3; ++r) {
        if (isZero(B(r, r))) {
            for (int s = 0; s < 3; ++s) {
                if (!isZero(B(s, r))) {
                    addRow(W, r, s);
                    addRow(E, r, s);
                }
            }
        }
    }
}

// Clears W below the diagonal, column by column.
void eliminateForward(const Mat3& B, Mat3& W, Mat3& E) {
    for (int s = 0; s < 3; ++s) {
        if (isZero(B(s, s))) {
            zeroPivotReport("Det ble en 0\n");
        }
        for (int p = s + 1; p <= 2; ++p) {
            const double f = W(p, s) / W(s, s);
            subtractRow(W, p, f, s);
            subtractRow(E, p, f, s);
        }
    }
}

// Clears W above the diagonal, from the last column back.
void eliminateBackward(const Mat3& B, Mat3& W, Mat3& E) {
    for (int s = 2; s >= 0; --s) {
        if (isZero(B(s, s))) {
            zeroPivotReport("Det har blitt en 0 i 2.\n");
        }
        for (int p = s - 1; p >= 0; --p) {
            const double f = W(p, s) / W(s, s);
            subtractRow(W, p, f, s);
            subtractRow(E, p, f, s);
        }
    }
}

// W is diagonal now; dividing each row of E by its pivot ends the inverse.
void divideByPivots(const Mat3& W, Mat3& E) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            E(r, c) /= W(r, r);
        }
    }
}

}  // namespace

Mat3 invertMat3(const Mat3& B) {
    Mat3 W = B;
    Mat3 E = Mat3::identity();
    repairZeroPivots(B, W, E);
    eliminateForward(B, W, E);
    eliminateBackward(B, W, E);
    divideByPivots(W, E);
    return E;
}

void pauseOnZeroPivot(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::getchar();
}

void reportZeroPivotsWith(ZeroPivotReport report) {
    zeroPivotReport = report;
}

bool hasZeroPivot(const Mat3& B) {
    return isZero(B(0, 0)) || isZero(B(1, 1)) || isZero(B(2, 2));
}
