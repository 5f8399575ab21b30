#include "vevra/app/view_fit.h"

#include <algorithm>
#include <cmath>

#include "vevra/app/simulator_start.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

ViewFit fitSheetInView(int width, int height, double fieldOfView, double aspect) {
    const double halfX = kSpacingX * (width - 1) / 2.0;
    const double length = kSpacingY * (height - 1);
    const double radius = std::hypot(halfX, length);
    // Half angles of the view cone: the vertical one given, the horizontal one widened (or
    // narrowed) by the aspect.
    const double halfVertical = fieldOfView / 2.0 * kPi / 180.0;
    const double halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
    const double halfAngle = std::min(halfVertical, halfHorizontal);
    return {static_cast<float>(radius / std::sin(halfAngle)),
            {static_cast<float>(halfX), 0.0f, 0.0f}};
}
