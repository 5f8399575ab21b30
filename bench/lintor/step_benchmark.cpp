// One cloth step (force evaluation, then the implicit step) of an N x N sheet
// (--grid N, default the program's 20), with lintor's step (on its compact
// layout; "container" in the names and the output, as it always was) and
// with the flat-array version of the same arithmetic. Before timing, both are
// stepped side by side from the same start and must agree bit for bit, so the
// comparison is between equal computations. --step-by-step K times K
// alternating single steps instead of running the benchmarks. lintor's step
// runs on the threads LINTOR_THREADS (or OMP_NUM_THREADS) gives it, the flat
// step on one. Beside them a triad gives the bandwidth that the step's bytes
// a second compare with (step_traffic.h).
//
// One sheet per process: the cloth's settings (fixedCount, massDirty) are
// process-wide, so a second sheet could not be built after the first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/lintor/flat_cloth/flat_cloth.h"
#include "bench/lintor/step_traffic.h"
#include "lintor/app/out_of_memory.h"
#include "lintor/sparse/parallel.h"
#include "tools/command_line.h"

namespace {

constexpr int kCheckedSteps = 20;
constexpr int kRepetitions = 10;

std::unique_ptr<FlatCloth> flat;

// The library's own options follow this text in --help.
void printUsage() {
    std::printf(
        "Usage: lintor-step-benchmark [--grid N] [--step-by-step K] [LIBRARY-OPTION...]\n"
        "\n"
        "Times one cloth step (force evaluation and the implicit step) of an N x N sheet\n"
        "with lintor's step and with a flat-array version of the same arithmetic,\n"
        "after stepping both %d times side by side and checking that they agree bit for\n"
        "bit. Beside them it times a triad, a[i] = b[i] + s c[i], over arrays as large\n"
        "as the step's, and reports the bytes a step moves (step_MB) and the rate of\n"
        "both (bytes_per_second). It reads and writes no files; results go to\n"
        "standard output.\n"
        "\n"
        "Options:\n"
        "  --grid N          an N x N sheet, %d <= N <= %d (default %d)\n"
        "  --step-by-step K  instead of the benchmarks, K alternating single steps of the\n"
        "                    two; prints each one's fastest step and their ratio:\n"
        "                    container_min_us X flat_min_us Y ratio R threads T\n"
        "  --help            print this help and exit\n"
        "  --version         print the version and exit\n"
        "\n"
        "lintor's step (the container step) runs on the threads LINTOR_THREADS (or\n"
        "OMP_NUM_THREADS) gives it (T; sheets below %d particles always on one), the\n"
        "flat step on one.\n"
        "\n"
        "Exit status: 0 done, 1 the two versions differ, 2 a bad command line.\n"
        "\n"
        "Options of the benchmark library (Google Benchmark):\n",
        kCheckedSteps, kSmallestGrid, kLargestGrid, GRID_N, kParallelParticles);
}

bool sameBits(const Array& a, const std::vector<double>& b) {
    return a.size == static_cast<int>(b.size()) &&
           std::memcmp(a.data, b.data(), b.size() * sizeof(double)) == 0;
}

// On a shared machine other work only ever adds time, so besides the mean
// and median of the repetitions the fastest one is reported.
void repeated(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
}

// The bytes a step moves (step_traffic.h) and their rate.
StepTraffic traffic;

void containerStep(benchmark::State& state) {
    for (auto _ : state) {
        fabric.beregnF();
        fabric.step();
    }
    benchmark::DoNotOptimize(fabric.x.data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * traffic.total()));
    state.counters["step_MB"] = traffic.total() / 1e6;
}
BENCHMARK(containerStep)->Apply(repeated);

void flatStep(benchmark::State& state) {
    for (auto _ : state) {
        flat->beregnF();
        flat->step();
    }
    benchmark::DoNotOptimize(flat->x.data());
}
BENCHMARK(flatStep)->Apply(repeated);

// The triad over three arrays as large, together, as the step's footprint,
// so that it streams from the same level of the memory.
void triadOfTheStepsSize(benchmark::State& state) {
    const std::size_t count = std::max<std::size_t>(
        1, static_cast<std::size_t>(traffic.footprint / (3 * sizeof(double))));
    std::vector<double> a(count, 0.0), b(count, 1.0), c(count, 2.0);
    for (auto _ : state) {
        triad(a.data(), b.data(), c.data(), 3.0, count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 3 * sizeof(double) * count));
}

// Takes `option N` out of the arguments (the rest go to the benchmark
// library); returns fallback when it is absent.
int takeCount(int& argc, char** argv, const char* option, int low, int high, int fallback) {
    int count = fallback;
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], option) != 0) {
            argv[kept++] = argv[k];
            continue;
        }
        char* end = nullptr;
        const long value = k + 1 < argc ? std::strtol(argv[k + 1], &end, 10) : 0;
        if (end == nullptr || end == argv[k + 1] || *end != '\0' || value < low || value > high) {
            std::fprintf(stderr, "lintor-step-benchmark: %s needs a value from %d to %d\n", option,
                         low, high);
            std::exit(kUsageError);
        }
        count = static_cast<int>(value);
        ++k;
    }
    argc = kept;
    return count;
}

// The threads of the container step; the flat step runs on one.
int containerThreads() {
    return stepsInParallel(fabric.mesh.vertexCount) ? stepThreads() : 1;
}

double micros(std::chrono::steady_clock::time_point from,
              std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// One container step, then one flat step, `steps` times; prints each one's
// fastest step and their ratio. Work of other processes only ever adds time,
// and alternating single steps exposes both to the same conditions, so on a
// busy machine this ratio is steadier than the benchmark's.
void stepByStep(int steps) {
    double container = 1e300;
    double flatBest = 1e300;
    for (int k = 0; k < steps; ++k) {
        const auto start = std::chrono::steady_clock::now();
        fabric.beregnF();
        fabric.step();
        const auto middle = std::chrono::steady_clock::now();
        flat->beregnF();
        flat->step();
        const auto stop = std::chrono::steady_clock::now();
        container = std::min(container, micros(start, middle));
        flatBest = std::min(flatBest, micros(middle, stop));
    }
    std::printf("container_min_us %.1f flat_min_us %.1f ratio %.3f threads %d\n", container,
                flatBest, container / flatBest, containerThreads());
}

}  // namespace

int main(int argc, char** argv) {
    endOnOutOfMemory("lintor-step-benchmark", "try a smaller sheet (--benchmark_filter)");
    if (hasArgument(argc, argv, "--help")) {
        printUsage();
        std::fflush(stdout);
        // The library prints its options and ends the process.
        benchmark::Initialize(&argc, argv);
        return 0;
    }
    if (hasArgument(argc, argv, "--version")) {
        printVersion("lintor-step-benchmark");
        return 0;
    }
    const int grid = takeCount(argc, argv, "--grid", kSmallestGrid, kLargestGrid, GRID_N);
    const int alternating = takeCount(argc, argv, "--step-by-step", 1, 1000000, 0);
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        refuseArgument("lintor-step-benchmark", argv[1]);
    }
    fabric.init(grid);
    flat = std::make_unique<FlatCloth>(fabric);
    for (int k = 0; k < kCheckedSteps; ++k) {
        fabric.beregnF();
        fabric.step();
        flat->beregnF();
        flat->step();
    }
    if (!sameBits(fabric.x, flat->x) || !sameBits(fabric.v, flat->v)) {
        std::fprintf(stderr, "the flat step differs from the container step\n");
        return 1;
    }
    if (alternating > 0) {
        stepByStep(alternating);
        return 0;
    }
    traffic = stepTraffic(fabric, SolveSettings::kDefaultSweeps);
    benchmark::RegisterBenchmark("triad", triadOfTheStepsSize)->Apply(repeated);
    benchmark::AddCustomContext("grid", std::to_string(grid));
    benchmark::AddCustomContext("step_footprint_MB", std::to_string(traffic.footprint / 1e6));
    benchmark::AddCustomContext("container_threads", std::to_string(containerThreads()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
