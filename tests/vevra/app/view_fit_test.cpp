// The start camera of --fit: it looks at the middle of the fixed row from where the sheet, at
// rest and wherever it swings about that row, just fits in the narrower field of view.
#include "vevra/app/view_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vevra/app/simulator_start.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFieldOfView = 60.0;  // degrees, vertical

// The radius of the largest sphere about the view's centre that the view holds whole at its
// distance: the sine of the narrower half angle times the distance.
double heldRadius(const ViewFit& fit, double aspect) {
    const double halfVertical = kFieldOfView / 2.0 * kPi / 180.0;
    const double halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
    return fit.distance * std::sin(std::min(halfVertical, halfHorizontal));
}

TEST(ViewFit, TheSheetAndItsSwingJustFitInTheNarrowerFieldOfView) {
    const struct {
        int width, height;
        double aspect;  // of the window, width / height
    } cases[] = {{10, 10, 1.0}, {64, 4, 1.0}, {4, 64, 1.0}, {10, 10, 0.5}, {10, 10, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", aspect " +
                     std::to_string(c.aspect));
        const ViewFit fit = fitSheetInView(c.width, c.height, kFieldOfView, c.aspect);
        const double middle = kSpacingX * (c.width - 1) / 2.0;
        EXPECT_FLOAT_EQ(fit.centre[0], middle);
        EXPECT_EQ(fit.centre[1], 0.0f);
        EXPECT_EQ(fit.centre[2], 0.0f);
        // A swing turns the sheet about its fixed row, through the centre, which keeps every
        // particle's distance from the centre: the farthest particle at rest bounds them all.
        double farthest = 0.0;
        for (int r = 0; r < c.height; ++r) {
            for (int col = 0; col < c.width; ++col) {
                farthest = std::max(farthest, std::hypot(kSpacingX * col - middle, kSpacingY * r));
            }
        }
        EXPECT_NEAR(heldRadius(fit, c.aspect), farthest, 1e-5 * farthest);
    }
}

}  // namespace
