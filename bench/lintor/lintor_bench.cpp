// lintor-bench: steps the cloth headlessly, as the frame loop does while the
// simulation runs (beregnF, then step), and reports the time per step or,
// with --dump, the final state of every particle.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lintor/physics/fabric.h"
#include "lintor/sparse/parallel.h"

namespace {

constexpr int kDefaultSteps = 100;
// Memory grows with the sheet, about 11 kB per particle (mostly matrix
// nodes): a 400 x 400 sheet needs 1.8 GB.
constexpr int kMaxGrid = 400;

void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: lintor-bench [--steps N] [--grid N] [--dump] [--help]\n"
                 "\n"
                 "Builds the hanging sheet and steps it N times (force evaluation, then the\n"
                 "implicit step), as lintor does once per frame while running.\n"
                 "\n"
                 "  --steps N  number of steps, N >= 0 (default %d)\n"
                 "  --grid N   an N x N sheet hanging from its first two rows,\n"
                 "             2 <= N <= %d (default %d)\n"
                 "  --dump     instead of timing, print after the last step one line per\n"
                 "             particle: p x y z vx vy vz (full double precision)\n"
                 "  --help     this text\n"
                 "\n"
                 "Without --dump it prints the median and the minimum time per step in\n"
                 "microseconds and the threads the step ran on: median_us X min_us Y threads T\n"
                 "\n"
                 "LINTOR_THREADS (or OMP_NUM_THREADS) sets the thread count; sheets below\n"
                 "%d particles always step on one.\n",
                 kDefaultSteps, kMaxGrid, GRID_N, kParallelParticles);
}

[[noreturn]] void badArguments(const char* message, const char* value) {
    std::fprintf(stderr, "lintor-bench: %s%s\n", message, value);
    std::fprintf(stderr, "Try 'lintor-bench --help'.\n");
    std::exit(2);
}

int parseCount(const char* option, const char* text, int low, int high) {
    if (text == nullptr) {
        badArguments("missing value for ", option);
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
        std::fprintf(stderr, "lintor-bench: bad value for %s: '%s' (expected %d to %d)\n", option,
                     text, low, high);
        std::fprintf(stderr, "Try 'lintor-bench --help'.\n");
        std::exit(2);
    }
    return static_cast<int>(value);
}

// The construction's progress lines go to standard error, so standard
// output carries only the report or the dump.
void initQuietly(int grid) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    fabric.init(grid);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

}  // namespace

int main(int argc, char** argv) {
    int steps = kDefaultSteps;
    int grid = GRID_N;
    bool dump = false;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (std::strcmp(arg, "--steps") == 0) {
            steps = parseCount(arg, k + 1 < argc ? argv[++k] : nullptr, 0, 100000000);
        } else if (std::strcmp(arg, "--grid") == 0) {
            grid = parseCount(arg, k + 1 < argc ? argv[++k] : nullptr, 2, kMaxGrid);
        } else if (std::strcmp(arg, "--dump") == 0) {
            dump = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage(stdout);
            return 0;
        } else {
            badArguments("unknown argument: ", arg);
        }
    }

    initQuietly(grid);

    std::vector<double> micros;
    micros.reserve(steps);
    for (int k = 0; k < steps; ++k) {
        const auto start = std::chrono::steady_clock::now();
        fabric.beregnF();
        fabric.step();
        const auto stop = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }

    if (dump) {
        const int n = fabric.mesh.vertexCount;
        for (int p = 0; p < n; ++p) {
            std::printf("%d %.17g %.17g %.17g %.17g %.17g %.17g\n", p, fabric.x(3 * p),
                        fabric.x(3 * p + 1), fabric.x(3 * p + 2), fabric.v(3 * p),
                        fabric.v(3 * p + 1), fabric.v(3 * p + 2));
        }
        return 0;
    }
    const int threads = stepsInParallel(fabric.mesh.vertexCount) ? stepThreads() : 1;
    if (micros.empty()) {
        std::printf("median_us 0 min_us 0 threads %d\n", threads);
        return 0;
    }
    std::sort(micros.begin(), micros.end());
    std::printf("median_us %.3f min_us %.3f threads %d\n", micros[micros.size() / 2],
                micros.front(), threads);
    return 0;
}
