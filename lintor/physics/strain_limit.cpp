#include "lintor/physics/strain_limit.h"

#include "lintor/physics/spring_strain.h"

namespace {

// Of the length difference to the band, the share each free end moves when both are free.
constexpr double kShareOfEach = 1.0 / 3.0;

// Moves particle p by `share` of d (the spring's vector from a to b) and its velocity with it.
void moveEnd(int p, const double d[3], double share, double h, Array& x, Array& v) {
    for (int k = 0; k < 3; ++k) {
        const double move = share * d[k];
        x(3 * p + k) += move;
        v(3 * p + k) += move / h;
    }
}

// The length difference to the band, negative for a spring too long; 0 inside the band.
double differenceToBand(double length, double rest, double band) {
    if (length > (1.0 + band) * rest) {
        return (1.0 + band) * rest - length;
    }
    if (length < (1.0 - band) * rest) {
        return (1.0 - band) * rest - length;
    }
    return 0.0;
}

// One spring pulled back: each free end moves along the spring, a to b, by its share.
void limitSpring(const Spring& s, int fixed, double band, double h, Array& x, Array& v) {
    const bool aFree = s.a >= fixed, bFree = s.b >= fixed;
    if (!aFree && !bFree) {
        return;
    }
    const double length = springLength(s, x);
    const double difference = differenceToBand(length, s.rest, band);
    if (difference == 0.0 || length == 0.0) {
        return;
    }
    // d: the unit vector from a to b times the difference, so a moves by -share d and b by
    // +share d, the spring lengthening for a positive difference.
    double d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = (x(3 * s.b + k) - x(3 * s.a + k)) / length * difference;
    }
    const double share = aFree && bFree ? kShareOfEach : 2.0 * kShareOfEach;
    if (aFree) {
        moveEnd(s.a, d, -share, h, x, v);
    }
    if (bFree) {
        moveEnd(s.b, d, share, h, x, v);
    }
}

}  // namespace

void limitStrain(const TriMesh& mesh, int fixed, double band, double h, Array& x, Array& v) {
    for (int pass = 0; pass < kStrainLimitPasses; ++pass) {
        for (int e = 0; e < mesh.edgeCount; ++e) {
            if (mesh.edges[e]->kind != BEND) {
                limitSpring(*mesh.edges[e], fixed, band, h, x, v);
            }
        }
    }
}
