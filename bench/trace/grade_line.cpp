#include "bench/trace/grade_line.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "lintor/physics/blow_up_limits.h"

namespace {

// printf onto the end of the line: the length measured first, then the text written in place.
[[gnu::format(printf, 2, 3)]] void append(std::string& line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    const size_t start = line.size();
    line.resize(start + length + 1);
    std::vsnprintf(&line[start], length + 1, format, again);
    va_end(again);
    line.resize(start + length);
}

// Why the run diverged, with the limit it passed. lintor's box is a whole 20 m and is written
// so; vevra-bench's is its sheet's own reach, measured, and written to a tenth of a metre.
void appendDivergence(std::string& line, const Grader& grader) {
    switch (grader.divergence()) {
        case Divergence::NotFinite:
            append(line, "a value is not finite");
            break;
        case Divergence::OutOfBox: {
            const double box = grader.boxDistance();
            append(line, "a particle farther than %.*f m from the start centre",
                   box == std::floor(box) ? 0 : 1, box);
            break;
        }
        case Divergence::TooFast:
            append(line, "the fastest particle above %.0f m/s for %d steps in a row", kBlowUpSpeed,
                   Grader::kFastStepsToDiverge);
            break;
        case Divergence::ZeroPivot:
            append(line, "a zero pivot in the inversion of a diagonal block");
            break;
        case Divergence::None:
            break;
    }
}

}  // namespace

std::string gradeLine(const Grader& g) {
    std::string line;
    if (g.grade() == Grade::Diverged) {
        const StepMeasures& last = g.lastStep();
        append(line, "# diverged at step %d: ", g.divergedAt());
        appendDivergence(line, g);
        append(line,
               "; that step: fastest %.4g m/s, farthest %.4g m, strain %.4g; before it: strain "
               "%.4g, residual %.4g",
               last.fastest, last.farthest, last.strain, g.strain(), g.residual());
    } else {
        append(line, "# %s: strain %.4g, fastest %.4g m/s, residual %.4g", gradeName(g.grade()),
               g.strain(), g.fastest(), g.residual());
        if (g.grade() == Grade::Rough) {
            append(line, ", from step %d", g.roughFrom());
        }
    }
    append(line,
           " (strain and residual: the largest median over %d steps, rough above strain %.2f; "
           "fastest: after step %d; %d steps)",
           Grader::kWindowSteps, Grader::kRoughStrain, Grader::kTransientSteps, g.steps());
    return line;
}
