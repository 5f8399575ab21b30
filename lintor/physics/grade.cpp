/*
 * Turns a stream of per-step measures into a grade that can only get worse. Each step meets the
 * divergence tests first; one that passes joins the current window, and a full window is folded
 * into running maxima by its medians, then emptied. The strains alone count the window's steps,
 * since a step may bring no residual. A zero pivot is recorded against the latest step added, so
 * it must be raised after that step's addStep.
 */
#include "lintor/physics/grade.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lintor/physics/blow_up_limits.h"

namespace {

constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

// The median of the values, NaN for none; takes them by value, as it reorders them.
double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return kNotMeasured;
    }
    // For an even count this is the upper of the two middle values: index 50 of 100 in sorted
    // order.
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool finite(const StepMeasures& s) {
    // The residual may be NaN when it was not measured; an infinite one is a state gone wrong.
    return std::isfinite(s.fastest) && std::isfinite(s.farthest) && std::isfinite(s.strain) &&
           !std::isinf(s.residual);
}

}  // namespace

Grade Grader::addStep(const StepMeasures& step) {
    if (m_grade == Grade::Diverged) {
        return m_grade;
    }
    ++m_steps;
    m_last = step;
    m_fastSteps = step.fastest > kBlowUpSpeed ? m_fastSteps + 1 : 0;
    if (!finite(step)) {
        diverge(Divergence::NotFinite);
    } else if (step.farthest > m_boxDistance) {
        diverge(Divergence::OutOfBox);
    } else if (m_fastSteps >= kFastStepsToDiverge) {
        diverge(Divergence::TooFast);
    }
    if (m_grade == Grade::Diverged) {
        return m_grade;
    }
    if (m_steps > kTransientSteps) {
        m_fastest = std::max(m_fastest, step.fastest);
    }
    // Only finite strains get this far, which nth_element needs, as a NaN has no place in its
    // ordering.
    m_windowStrains.push_back(step.strain);
    if (!std::isnan(step.residual)) {
        m_windowResiduals.push_back(step.residual);
    }
    if (static_cast<int>(m_windowStrains.size()) == kWindowSteps) {
        closeWindow();
    }
    return m_grade;
}

void Grader::divergeOnZeroPivot() {
    if (m_grade != Grade::Diverged) {
        diverge(Divergence::ZeroPivot);
    }
}

void Grader::diverge(Divergence why) {
    m_grade = Grade::Diverged;
    m_divergedAt = m_steps;
    m_divergence = why;
}

void Grader::closeWindow() {
    const double strain = medianOf(m_windowStrains);
    const double residual = medianOf(m_windowResiduals);
    m_strain = m_hasWindow ? std::max(m_strain, strain) : strain;
    if (!std::isnan(residual)) {
        // The first measured median replaces the NaN outright: std::max(NaN, r) would return the
        // NaN, since NaN < r is false.
        m_residual = std::isnan(m_residual) ? residual : std::max(m_residual, residual);
    }
    m_hasWindow = true;
    if (strain > kRoughStrain && m_grade == Grade::Smooth) {
        m_grade = Grade::Rough;
        m_roughFrom = m_steps;
    }
    m_windowStrains.clear();
    m_windowResiduals.clear();
}

double Grader::strain() const {
    return m_hasWindow ? m_strain : medianOf(m_windowStrains);
}

double Grader::residual() const {
    return m_hasWindow ? m_residual : medianOf(m_windowResiduals);
}

const char* gradeName(Grade grade) {
    switch (grade) {
        case Grade::Smooth:
            return "smooth";
        case Grade::Rough:
            return "rough";
        case Grade::Diverged:
            return "diverged";
    }
    return "";
}
