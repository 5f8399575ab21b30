// Writing the trace: its header, a line a step and the closing grade, in the file of
// bench/trace/trace_file.h, which checks every write once, at the close.
#include "stability_trace.h"

#include "bench/trace/grade_line.h"
#include "bench/trace/trace_file.h"
#include "lintor/physics/tunables.h"

// Records a run as a commented CSV table while grading it. A successful open must come first, as
// addStep and close write to m_out unchecked; each addStep feeds the same measures to the row and
// to m_grader, whose verdict close prints. Steps that missed the tolerance are only counted on the
// way and reported at the end.
bool StabilityTrace::open(const std::string& path, const SolveSettings& settings,
                          std::string& error) {
    m_path = path;
    m_out = openTraceFile(path, error);
    if (m_out == nullptr) {
        return false;
    }
    // Only the first tunable gets the "# " that makes the line a comment; the others follow after
    // a space.
    const char* separator = "# ";
    for (size_t i = 0; i < kTunableCount; ++i) {
        std::fprintf(m_out, "%s%s=%.17g", separator, kTunables[i].name, *kTunables[i].value);
        separator = " ";
    }
    if (settings.tolerance > 0.0) {
        std::fprintf(m_out, "; sweeps until the residual is at most %g, at most %d",
                     settings.tolerance, settings.maxSweeps);
    } else {
        std::fprintf(m_out, "; %d sweeps a step", settings.sweeps);
    }
    if (settings.strainBand > 0.0) {
        std::fprintf(m_out, "; strain limit %g", settings.strainBand);
    }
    std::fprintf(m_out, "\n");
    std::fprintf(m_out, "step,sweeps,residual,fastest_m_per_s,farthest_m,largest_strain\n");
    return true;
}

bool StabilityTrace::addStep(int step, const SolveReport& report, const StepMeasures& measures) {
    std::fprintf(m_out, "%d,%d,%.6e,%.4f,%.4f,%.4f\n", step, report.sweeps, report.residual,
                 measures.fastest, measures.farthest, measures.strain);
    if (!report.reachedTolerance) {
        ++m_capRanOut;
        m_cap = report.sweeps;
    }
    // Graded after the row is written, so the diverging step is still in the table.
    return m_grader.addStep(measures) == Grade::Diverged;
}

bool StabilityTrace::close(std::string& error) {
    std::fputs(gradeLine(m_grader).c_str(), m_out);
    if (m_capRanOut > 0) {
        std::fprintf(m_out, "; the tolerance was not reached within %d sweeps on %d steps", m_cap,
                     m_capRanOut);
    }
    std::fprintf(m_out, "\n");
    std::FILE* out = m_out;
    // Cleared before closing, so m_out is not left pointing at a closed file, even on failure.
    m_out = nullptr;
    return closeTraceFile(out, m_path, error);
}
