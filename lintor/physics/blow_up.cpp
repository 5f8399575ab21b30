// The blow-up criteria over the whole state, in double precision.
#include "lintor/physics/blow_up.h"

#include <cmath>

namespace {

// std::fmax would drop a NaN; this keeps the first one for good, so blownUp
// sees it.
void keepLargest(double& largest, double value) {
    if (std::isnan(value) || value > largest) {
        largest = value;
    }
}

}  // namespace

Centre centreOf(const Array& x) {
    Centre centre;
    const int n = x.size / 3;
    for (int p = 0; p < n; ++p) {
        for (int k = 0; k < 3; ++k) {
            centre.c[k] += x(3 * p + k);
        }
    }
    for (double& c : centre.c) {
        c /= n;
    }
    return centre;
}

SheetSpread measureSpread(const Array& x, const Array& v, const Centre& start) {
    SheetSpread spread;
    const int n = x.size / 3;
    for (int p = 0; p < n; ++p) {
        double speed2 = 0.0, distance2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double d = x(3 * p + k) - start.c[k];
            speed2 += v(3 * p + k) * v(3 * p + k);
            distance2 += d * d;
        }
        keepLargest(spread.fastestSpeed, std::sqrt(speed2));
        keepLargest(spread.farthestDistance, std::sqrt(distance2));
    }
    return spread;
}

bool blownUp(const SheetSpread& spread) {
    return !(spread.fastestSpeed <= kBlowUpSpeed && spread.farthestDistance <= kBlowUpDistance);
}
