/*
 * Measures the sheet after every step and feeds the numbers to one Grader until the run diverges,
 * then freezes the verdict and prints it once. startWatch must come first, with the sheet already
 * built, since it takes the centre that later distances are measured from. A zero pivot arrives by
 * callback and waits in a flag for the next watchStep. pauseWhenDue reads what watchStep leaves
 * behind, so it belongs after it.
 */
#include "lintor/app/sheet_watch.h"

#include <cstdio>

#include "lintor/app/app_state.h"
#include "lintor/physics/blow_up.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/mat3.h"
#include "lintor/physics/spring_strain.h"

namespace {

Grader grader(kBlowUpDistance);
Centre start;
int stepsBefore = 0;       // steps of the run before the grader's first
int divergedAt = 0;        // 0 while the run has not diverged
bool divergedNow = false;  // the last step watched is the one in which the divergence was seen
bool zeroPivotMet = false;

// The program's own debugging stop stays; the run is then graded diverged at that step.
void pauseAndNote(const char* message) {
    pauseOnZeroPivot(message);
    zeroPivotMet = true;
}

void tellDivergence(int step, Divergence why) {
    std::printf("Duken divergerte i steg %d: ", step);
    switch (why) {
        case Divergence::NotFinite:
            std::printf("en verdi er ikke endelig\n");
            break;
        case Divergence::OutOfBox:
            std::printf("en partikkel er lenger enn %.0f m fra startsenteret\n", kBlowUpDistance);
            break;
        case Divergence::TooFast:
            std::printf("den raskeste partikkelen var over %.0f m/s i %d steg p\xe5 rad\n",
                        kBlowUpSpeed, Grader::kFastStepsToDiverge);
            break;
        case Divergence::ZeroPivot:
            std::printf("en null-pivot i inverteringen av en diagonalblokk\n");
            break;
        case Divergence::None:
            std::printf("\n");
            break;
    }
}

}  // namespace

void startWatch() {
    reportZeroPivotsWith(pauseAndNote);
    zeroPivotMet = false;
    grader = Grader(kBlowUpDistance);
    start = centreOf(fabric.x);
    stepsBefore = 0;
    divergedAt = 0;
    divergedNow = false;
}

void restartGrade() {
    // After a divergence the grader is kept, so the verdict and its step survive the restart.
    if (divergedAt == 0) {
        stepsBefore += grader.steps();
        grader = Grader(kBlowUpDistance);
    }
}

void watchStep(const SolveReport& report) {
    // Cleared before the early return, so the flag lasts one watched step and a resumed run is not
    // paused again for the same divergence.
    divergedNow = false;
    if (divergedAt != 0) {
        return;
    }
    const SheetSpread spread = measureSpread(fabric.x, fabric.v, start);
    grader.addStep({report.residual, spread.fastestSpeed, spread.farthestDistance,
                    largestStrain(fabric.mesh, fabric.x)});
    if (zeroPivotMet) {
        grader.divergeOnZeroPivot();
    }
    if (grader.grade() == Grade::Diverged) {
        // The grader counts from its own start: 40 steps before a restart and divergence at its
        // step 12 give 52.
        divergedAt = stepsBefore + grader.divergedAt();
        divergedNow = true;
        tellDivergence(divergedAt, grader.divergence());
    }
}

int watchedSteps() {
    return grader.steps();
}

Grade watchedGrade() {
    return grader.grade();
}

int watchedDivergedAt() {
    return divergedAt;
}

void pauseWhenDue() {
    // A pauseAtStep of 0 turns off the pause on divergence too.
    if (pauseAtStep == 0 || !running || (fabric.stepCount != pauseAtStep && !divergedNow)) {
        return;
    }
    running = false;
    std::printf("Pauset etter steg %d\n", fabric.stepCount);
}
