// One cloth step (force evaluation, then the implicit step) of the default
// sheet, with the linked-list containers and with the flat-array version of
// the same arithmetic. Before timing, both are stepped side by side from the
// same start and must agree bit for bit, so the comparison is between equal
// computations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "flat_cloth.h"

namespace {

constexpr int kCheckedSteps = 20;
constexpr int kRepetitions = 10;

std::unique_ptr<FlatCloth> flat;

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

void containerStep(benchmark::State& state) {
    for (auto _ : state) {
        fabric.beregnF();
        fabric.step();
    }
    benchmark::DoNotOptimize(fabric.x.data);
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

}  // namespace

int main(int argc, char** argv) {
    fabric.init();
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
