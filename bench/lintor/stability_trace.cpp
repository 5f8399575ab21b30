// Writing the trace. Every write goes through the stream and is checked once, at the close:
// a full disk or a closed pipe shows as the stream's error there.
#include "stability_trace.h"

#include <cerrno>
#include <cstring>

#include "bench/trace/grade_line.h"
#include "lintor/physics/tunables.h"

bool StabilityTrace::open(const std::string& path, const SolveSettings& settings,
                          std::string& error) {
    m_path = path;
    m_out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (m_out == nullptr) {
        error = "cannot write the trace to '" + path + "': " + std::strerror(errno);
        return false;
    }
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
    return m_grader.addStep(measures) == Grade::Diverged;
}

bool StabilityTrace::close(std::string& error) {
    std::fputs(gradeLine(m_grader).c_str(), m_out);
    if (m_capRanOut > 0) {
        std::fprintf(m_out, "; the tolerance was not reached within %d sweeps on %d steps", m_cap,
                     m_capRanOut);
    }
    std::fprintf(m_out, "\n");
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
