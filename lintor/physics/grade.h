// The grade of a run of the sheet, from what every step measures:
//
//     smooth    it hangs and settles as the start sheet does;
//     rough     it holds together but is crumpled or jitters;
//     diverged  it does not come back: a value that is not finite, a particle out of the box
//               (farther from the start centre than the box distance the grader is given),
//               the fastest particle above kBlowUpSpeed for kFastStepsToDiverge steps in a
//               row, or a zero pivot in the step's inversion.
//
// Rough is decided over windows of kWindowSteps steps, never by one step: a run is rough once
// the median, over one window, of each step's largest strain passes kRoughStrain, which lies
// between the window medians of the sheets of the stability map that hang as the start sheet
// does and those of the crumpled ones (docs/map.md, "How a run is graded", gives both). The
// fastest particle after the start fall (kTransientSteps) and the residual's window median are
// measured and reported, but decide nothing: a sheet that hangs smooth may leave much of its
// system unsolved at every step, and one that has just begun to crumple can be as slow as the
// falling start sheet.
//
// The grader is pure: it sees only the measures it is given, so a test can feed it any run.
// That makes it the tools' rule too. lintor's window and lintor-bench grade lintor's sheet with
// a box of kBlowUpDistance; vevra-bench grades vevra's sheet, which grows with the grid, with a
// box of its own (bench/vevra/sheet_grade.h), and never raises the zero pivot, as its GPU step
// has no such report. So the grader is a library of its own (lintor_grade), built on no physics
// and no GL.
#pragma once

#include <limits>
#include <vector>

// What one step measured.
struct StepMeasures {
    double residual;  // relative residual of the solve; NaN when not measured
    double fastest;   // speed of the fastest particle, m/s
    double farthest;  // largest distance of a particle from the start centre, m
    double strain;    // largest strain of a spring (spring_strain.h)
};

enum class Grade { Smooth, Rough, Diverged };

// Why a run diverged.
enum class Divergence { None, NotFinite, OutOfBox, TooFast, ZeroPivot };

class Grader {
  public:
    // Steps of a window over which the medians are taken.
    static constexpr int kWindowSteps = 100;
    // Window median of the largest strain above which a run is rough.
    static constexpr double kRoughStrain = 0.18;
    // Steps of the start sheet's fall, after which the fastest particle is followed.
    static constexpr int kTransientSteps = 200;
    // Steps in a row above the speed limit after which a run has diverged: a sheet that only
    // touches the limit comes back within a few (docs/map.md, "How a run is graded"), one flying
    // apart does not.
    static constexpr int kFastStepsToDiverge = 20;

    // For a run whose particles are out of the box farther than `boxDistance` m from the start
    // centre.
    explicit Grader(double boxDistance) : m_boxDistance(boxDistance) {}

    // Grades the next step; the grade so far. Once diverged, later steps change nothing.
    Grade addStep(const StepMeasures& step);
    // The step just added had a zero pivot in its inversion: the run diverged there.
    void divergeOnZeroPivot();

    Grade grade() const { return m_grade; }
    int steps() const { return m_steps; }
    // The step at which the run diverged, and why; 0 and None while it has not.
    int divergedAt() const { return m_divergedAt; }
    Divergence divergence() const { return m_divergence; }
    // The last step of the first rough window; 0 while there is none.
    int roughFrom() const { return m_roughFrom; }
    // The largest window median of the strain; before the first whole window, the median of the
    // steps so far.
    double strain() const;
    // The fastest particle's speed after the start fall, m/s; 0 before it ends.
    double fastest() const { return m_fastest; }
    // The largest window median of the residual, as strain(); NaN when none was measured.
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
    double m_residual = std::numeric_limits<double>::quiet_NaN();  // the same, NaN for none
    bool m_hasWindow = false;
    std::vector<double> m_windowStrains;    // the current window's steps
    std::vector<double> m_windowResiduals;  // those of its steps that measured one
};

// The grade's name: "smooth", "rough" or "diverged".
const char* gradeName(Grade grade);
