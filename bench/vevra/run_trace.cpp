// Every write goes through the stream and is checked once, at the close: a full disk or a
// closed pipe shows as the stream's error there.
#include "run_trace.h"

#include <cerrno>
#include <cstring>

#include "bench/trace/grade_line.h"
#include "sheet_grade.h"

namespace run {

Trace::Trace(double startReach) : m_grader(sheetGrader(startReach)) {}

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
    return m_grader.addStep(gradedMeasures(m)) == Grade::Diverged;
}

bool Trace::close(std::string& error) {
    std::fprintf(m_out, "%s\n", gradeLine(m_grader).c_str());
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
