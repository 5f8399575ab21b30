/*
 * Grades a run one step at a time. Each step is first tested for divergence, which is final; a
 * step that passes joins the current window, and a full window is reduced to its medians, which
 * feed the running maxima and can turn smooth into rough.
 */
#include "run_grade.h"

#include <algorithm>
#include <cmath>

namespace run {

namespace {

// The median of the values, 0 for none; takes them by value, as it reorders them.
double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    // For an even count this is the upper of the two middle values: of 100, index 50, the 51st
    // smallest.
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool finite(const StepMeasures& s) {
    return std::isfinite(s.fastestSpeed) && std::isfinite(s.farthestDistance) &&
           std::isfinite(s.largestStrain) && std::isfinite(s.relativeResidual);
}

}  // namespace

Grade Grader::addStep(const StepMeasures& step) {
    if (m_grade == Grade::Diverged) {
        return m_grade;
    }
    ++m_steps;
    m_last = step;
    // One step at or below the limit starts the count again.
    m_fastSteps = step.fastestSpeed > kDivergedSpeed ? m_fastSteps + 1 : 0;
    // Comes first because a NaN would make both comparisons below false.
    if (!finite(step)) {
        diverge(Divergence::NotFinite);
    } else if (step.farthestDistance > m_boxDistance) {
        diverge(Divergence::OutOfBox);
    } else if (m_fastSteps >= kFastStepsToDiverge) {
        diverge(Divergence::TooFast);
    }
    // The diverging step stays out of the windows, so strain() and residual() still describe the
    // run before it.
    if (m_grade == Grade::Diverged) {
        return m_grade;
    }
    if (m_steps > kTransientSteps) {
        m_fastest = std::max(m_fastest, step.fastestSpeed);
    }
    m_windowStrains.push_back(step.largestStrain);
    m_windowResiduals.push_back(step.relativeResidual);
    if (static_cast<int>(m_windowStrains.size()) == kWindowSteps) {
        closeWindow();
    }
    return m_grade;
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
    m_residual = m_hasWindow ? std::max(m_residual, residual) : residual;
    m_hasWindow = true;
    if (strain > kRoughStrain && m_grade == Grade::Smooth) {
        m_grade = Grade::Rough;
        // Set once: later windows neither move it nor bring the grade back to smooth.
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

}  // namespace run
