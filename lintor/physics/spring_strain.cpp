/*
 * Measures how far springs are from rest, stretched or compressed alike, leaving out bend springs:
 * length 0.12 on rest 0.10 gives 0.2.
 */
#include "lintor/physics/spring_strain.h"

#include <cmath>

double springLength(const Spring& s, const Array& x) {
    double length2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = x(3 * s.b + k) - x(3 * s.a + k);
        length2 += d * d;
    }
    return std::sqrt(length2);
}

double largestStrain(const TriMesh& mesh, const Array& x) {
    double largest = 0.0;
    for (int e = 0; e < mesh.edgeCount; ++e) {
        const Spring& s = *mesh.edges[e];
        if (s.kind == BEND) {
            continue;
        }
        const double strain = std::fabs(springLength(s, x) - s.rest) / s.rest;
        // fmax drops a NaN operand, so a NaN is returned at once to reach the caller.
        if (std::isnan(strain)) {
            return strain;
        }
        largest = std::fmax(largest, strain);
    }
    return largest;
}
