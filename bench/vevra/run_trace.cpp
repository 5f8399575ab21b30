// Every write goes through the stream and is checked once, at the close: a full disk or a
// closed pipe shows as the stream's error there.
#include "run_trace.h"

#include <cerrno>
#include <cstring>

namespace run {

namespace {

// Why the run diverged, with the limit it passed.
void writeDivergence(FILE* out, const Grader& grader) {
    switch (grader.divergence()) {
        case Divergence::NotFinite:
            std::fprintf(out, "a value is not finite");
            break;
        case Divergence::OutOfBox:
            std::fprintf(out, "a particle farther than %.1f m from the start centre",
                         grader.boxDistance());
            break;
        case Divergence::TooFast:
            std::fprintf(out, "the fastest particle above %.0f m/s for %d steps in a row",
                         Grader::kDivergedSpeed, Grader::kFastStepsToDiverge);
            break;
        case Divergence::None:
            break;
    }
}

}  // namespace

bool Trace::open(const std::string& path, int grid, int iterations, std::string& error) {
    m_path = path;
    m_out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (m_out == nullptr) {
        error = "cannot write the trace to '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fprintf(m_out, "# grid %d x %d, %d iterations a step\n", grid, grid, iterations);
    std::fprintf(m_out,
                 "step,residual,relative_residual,fastest_m_per_s,farthest_m,largest_strain\n");
    return true;
}

bool Trace::addStep(int step, const StepMeasures& m) {
    std::fprintf(m_out, "%d,%.6e,%.4e,%.4f,%.4f,%.4f\n", step, m.residual, m.relativeResidual,
                 m.fastestSpeed, m.farthestDistance, m.largestStrain);
    return m_grader.addStep(m) == Grade::Diverged;
}

void Trace::writeGrade() {
    const Grader& g = m_grader;
    if (g.grade() == Grade::Diverged) {
        const StepMeasures& last = g.lastStep();
        std::fprintf(m_out, "# diverged at step %d: ", g.divergedAt());
        writeDivergence(m_out, g);
        std::fprintf(m_out,
                     "; that step: fastest %.4g m/s, farthest %.4g m, strain %.4g; before it: "
                     "strain %.4g, residual %.4g",
                     last.fastestSpeed, last.farthestDistance, last.largestStrain, g.strain(),
                     g.residual());
    } else {
        std::fprintf(m_out, "# %s: strain %.4g, fastest %.4g m/s, residual %.4g",
                     gradeName(g.grade()), g.strain(), g.fastest(), g.residual());
        if (g.grade() == Grade::Rough) {
            std::fprintf(m_out, ", from step %d", g.roughFrom());
        }
    }
    std::fprintf(m_out,
                 " (strain and residual: the largest median over %d steps, rough above strain "
                 "%.2f; fastest: after step %d; %d steps)\n",
                 Grader::kWindowSteps, Grader::kRoughStrain, Grader::kTransientSteps, g.steps());
}

bool Trace::close(std::string& error) {
    writeGrade();
    const bool written = std::fflush(m_out) == 0 && std::ferror(m_out) == 0;
    const int savedErrno = errno;
    const bool closed = m_out == stdout || std::fclose(m_out) == 0;
    m_out = nullptr;
    if (!written || !closed) {
        error = "could not write the trace to '" + m_path +
                "': " + std::strerror(written ? errno : savedErrno);
        return false;
    }
    return true;
}

}  // namespace run
