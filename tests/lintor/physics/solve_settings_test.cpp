// The solve settings the step is given: a fixed sweep count, the residual it
// reports, and the tolerance mode that sweeps until the residual is small
// enough.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet.h"

namespace {

// ||S (rhs - A acc)|| / ||S rhs|| of the system the last step solved, formed
// from the step's own matrix, right-hand side and solution.
double residualOfLastStep(Fabric& f) {
    Array Ax, r, Sr, Sb;
    for (Array* a : {&Ax, &r, &Sr, &Sb}) {
        a->init(f.acc.size);
    }
    f.writeMatrices();
    mulSMatVek(Ax, f.A, f.acc);
    for (int k = 0; k < r.size; ++k) {
        r(k) = f.rhs(k) - Ax(k);
    }
    f.applyFilter(Sr, r);
    f.applyFilter(Sb, f.rhs);
    double rr = 0.0, bb = 0.0;
    for (int k = 0; k < r.size; ++k) {
        rr += Sr(k) * Sr(k);
        bb += Sb(k) * Sb(k);
    }
    return std::sqrt(rr / bb);
}

void expectSameState(const Fabric& a, const Fabric& b) {
    for (int k = 0; k < a.x.size; ++k) {
        ASSERT_EQ(a.x(k), b.x(k)) << k;
        ASSERT_EQ(a.v(k), b.v(k)) << k;
    }
}

TEST(SolveSettingsTest, MeasuringTheResidualLeavesTheResultAsItWas) {
    // One sheet after the other: the mass matrix is built while the shared
    // massDirty flag is set, which freshSheet sets for the next first step.
    const auto plain = freshSheet();
    for (int k = 1; k <= 60; ++k) {
        plain->beregnF();
        EXPECT_TRUE(std::isnan(plain->step().residual));
    }
    const auto measured = freshSheet();
    SolveSettings measuring;
    measuring.measureResidual = true;
    for (int k = 1; k <= 60; ++k) {
        measured->beregnF();
        const SolveReport report = measured->step(measuring);
        EXPECT_EQ(report.sweeps, SolveSettings::kDefaultSweeps);
        if (k == 30 || k == 60) {
            // The start constants leave about 5 % after nine sweeps.
            EXPECT_NEAR(report.residual, residualOfLastStep(*measured), 1e-12);
            EXPECT_GT(report.residual, 0.03);
            EXPECT_LT(report.residual, 0.07);
        }
    }
    expectSameState(*plain, *measured);
}

TEST(SolveSettingsTest, MoreSweepsLeaveLessResidual) {
    double residual[3];
    const int sweeps[3] = {3, 9, 27};
    for (int i = 0; i < 3; ++i) {
        const auto f = freshSheet();
        SolveSettings settings;
        settings.sweeps = sweeps[i];
        settings.measureResidual = true;
        for (int k = 0; k < 30; ++k) {
            f->beregnF();
            residual[i] = f->step(settings).residual;
        }
    }
    EXPECT_GT(residual[0], residual[1]);
    EXPECT_GT(residual[1], 10 * residual[2]);
}

TEST(SolveSettingsTest, TheToleranceIsReachedOnEveryStepOfTheStartSheet) {
    const auto f = freshSheet();
    SolveSettings settings;
    settings.tolerance = 1e-4;
    settings.maxSweeps = 1000;
    int mostSweeps = 0;
    for (int k = 1; k <= 300; ++k) {
        f->beregnF();
        const SolveReport report = f->step(settings);
        ASSERT_TRUE(report.reachedTolerance) << "step " << k;
        ASSERT_LE(report.residual, settings.tolerance) << "step " << k;
        mostSweeps = std::max(mostSweeps, report.sweeps);
        if (k % 100 == 0) {
            EXPECT_NEAR(report.residual, residualOfLastStep(*f), 1e-12) << "step " << k;
        }
    }
    EXPECT_GT(mostSweeps, SolveSettings::kDefaultSweeps);
    EXPECT_LT(mostSweeps, settings.maxSweeps);
}

TEST(SolveSettingsTest, ACapThatRunsOutIsReportedWithTheResidualReached) {
    // Four sweeps under a tolerance that is never met are four fixed sweeps.
    const auto fixed = freshSheet();
    SolveSettings four;
    four.sweeps = 4;
    fixed->beregnF();
    fixed->step(four);

    const auto f = freshSheet();
    SolveSettings settings;
    settings.tolerance = 1e-12;
    settings.maxSweeps = 4;
    f->beregnF();
    const SolveReport report = f->step(settings);
    EXPECT_FALSE(report.reachedTolerance);
    EXPECT_EQ(report.sweeps, 4);
    EXPECT_NEAR(report.residual, residualOfLastStep(*f), 1e-12);
    EXPECT_GT(report.residual, settings.tolerance);
    expectSameState(*f, *fixed);
}

}  // namespace
