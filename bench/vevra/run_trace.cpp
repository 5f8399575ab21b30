// vevra-bench's trace: its header, a line a step and the closing grade, in the file of
// bench/trace/trace_file.h, which checks every write once, at the close.
#include "run_trace.h"

#include "bench/trace/grade_line.h"
#include "bench/trace/trace_file.h"
#include "sheet_grade.h"

namespace run {

Trace::Trace(double startReach) : m_grader(sheetGrader(startReach)) {}

bool Trace::open(const std::string& path, int grid, int iterations, std::string& error) {
    m_path = path;
    m_out = openTraceFile(path, error);
    if (m_out == nullptr) {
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
    std::FILE* out = m_out;
    m_out = nullptr;
    return closeTraceFile(out, m_path, error);
}

}  // namespace run
