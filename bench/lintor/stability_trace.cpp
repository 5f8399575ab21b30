// Writing the trace. Every write goes through the stream and is checked once, at the close:
// a full disk or a closed pipe shows as the stream's error there.
#include "stability_trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
        std::fprintf(m_out, "; sweeps until the residual is at most %g, at most %d\n",
                     settings.tolerance, settings.maxSweeps);
    } else {
        std::fprintf(m_out, "; %d sweeps a step\n", settings.sweeps);
    }
    std::fprintf(m_out, "step,sweeps,residual,fastest_m_per_s,farthest_m\n");
    return true;
}

bool StabilityTrace::addStep(int step, const SolveReport& report, const SheetSpread& spread) {
    std::fprintf(m_out, "%d,%d,%.6e,%.4f,%.4f\n", step, report.sweeps, report.residual,
                 spread.fastestSpeed, spread.farthestDistance);
    if (!report.reachedTolerance) {
        ++m_capRanOut;
        m_cap = report.sweeps;
    }
    if (blownUp(spread)) {
        m_blownUpAt = step;
        m_blowUp = spread;
        return true;
    }
    m_largest.fastestSpeed = std::max(m_largest.fastestSpeed, spread.fastestSpeed);
    m_largest.farthestDistance = std::max(m_largest.farthestDistance, spread.farthestDistance);
    return false;
}

bool StabilityTrace::close(int steps, std::string& error) {
    if (m_blownUpAt > 0) {
        std::fprintf(m_out,
                     "# blew up at step %d: fastest particle %.4g m/s (limit %.0f), farthest "
                     "%.4g m from the start centre (limit %.0f)",
                     m_blownUpAt, m_blowUp.fastestSpeed, kBlowUpSpeed, m_blowUp.farthestDistance,
                     kBlowUpDistance);
    } else {
        std::fprintf(m_out,
                     "# stable for %d steps: fastest particle at most %.4g m/s, farthest at most "
                     "%.4g m from the start centre",
                     steps, m_largest.fastestSpeed, m_largest.farthestDistance);
    }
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
