// The grade of a run of vevra's sheet, by lintor-bench's rule (lintor/physics/grade.h), applied
// to what the GPU step has:
//
//     smooth    it hangs and settles as the start sheet does;
//     rough     it holds together but is crumpled or jitters: the median, over one window of
//               kWindowSteps steps, of each step's largest spring strain passes kRoughStrain;
//     diverged  it does not come back: a value that is not finite, a particle out of the box
//               (farther from the start centre than kBoxPerStartReach times the farthest
//               particle of the sheet at rest), or the fastest particle above kDivergedSpeed
//               for kFastStepsToDiverge steps in a row.
//
// The two programs share no code, so this is vevra's own copy of the rule; the test
// VevraRunGrade feeds both graders the same runs and fails when they drift apart. Two
// differences follow from the GPU step. Its sheet grows with the grid (2 m by 1 m a cell, where
// lintor's is 5.5 m square at any grid), so lintor's box of 20 m would hold the 10 x 10 sheet
// but not the 20 x 20 one, whose corners start 21.2 m from its centre: the box is twice the
// sheet's own reach at rest instead, 20.1 m on the 10 x 10 sheet. And the GPU step has no
// zero-pivot report (its preconditioner maps a zero pivot to 0), a cause of lintor's alone.
// The fastest particle after the start fall and the window medians of the relative residual
// are reported, and decide nothing.
#pragma once

#include <limits>
#include <vector>

#include "sheet_measures.h"

namespace run {

enum class Grade { Smooth, Rough, Diverged };

enum class Divergence { None, NotFinite, OutOfBox, TooFast };

class Grader {
  public:
    // Steps of a window over which the medians are taken.
    static constexpr int kWindowSteps = 100;
    // Window median of the largest strain above which a run is rough.
    static constexpr double kRoughStrain = 0.18;
    // Steps of the start sheet's fall, after which the fastest particle is followed.
    static constexpr int kTransientSteps = 200;
    // Steps in a row above kDivergedSpeed after which a run has diverged.
    static constexpr int kFastStepsToDiverge = 20;
    static constexpr double kDivergedSpeed = 100.0;  // m/s
    // The box's radius in farthest distances of the sheet at rest from its centre.
    static constexpr double kBoxPerStartReach = 2.0;

    // For a sheet whose farthest particle starts `startReach` m from its centre.
    explicit Grader(double startReach) : m_boxDistance(kBoxPerStartReach * startReach) {}

    // Grades the next step; the grade so far. Once diverged, later steps change nothing.
    Grade addStep(const StepMeasures& step);

    Grade grade() const { return m_grade; }
    int steps() const { return m_steps; }
    // The step at which the run diverged and why; 0 and None while it has not.
    int divergedAt() const { return m_divergedAt; }
    Divergence divergence() const { return m_divergence; }
    // The last step of the first rough window; 0 while there is none.
    int roughFrom() const { return m_roughFrom; }
    // The largest window median of the strain; before the first whole window, the median of the
    // steps so far.
    double strain() const;
    // The fastest particle's speed after the start fall, m/s; 0 before it ends.
    double fastest() const { return m_fastest; }
    // The largest window median of the relative residual, as strain().
    double residual() const;
    // What the step that diverged measured; the last step's while the run has not.
    const StepMeasures& lastStep() const { return m_last; }
    // The box's radius about the start centre, m.
    double boxDistance() const { return m_boxDistance; }

  private:
    void diverge(Divergence why);
    void closeWindow();

    double m_boxDistance;  // m
    Grade m_grade = Grade::Smooth;
    int m_steps = 0;
    int m_divergedAt = 0;
    Divergence m_divergence = Divergence::None;
    int m_roughFrom = 0;
    int m_fastSteps = 0;  // steps in a row above the speed limit
    StepMeasures m_last{};
    double m_fastest = 0.0;
    double m_strain = 0.0;  // largest median of a whole window
    double m_residual = 0.0;
    bool m_hasWindow = false;
    std::vector<double> m_windowStrains;  // the current window's steps
    std::vector<double> m_windowResiduals;
};

// "smooth", "rough" or "diverged".
const char* gradeName(Grade grade);

}  // namespace run
