// Time of one simulator step on a hidden window, with the text dump that
// ends every step and without it (the passes alone). Each iteration waits
// for the GPU, so the figures include the passes' work and not only their
// submission. Runs in a temporary folder that holds "ut-filer", so the dump
// writes its files as the program does.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <GL/freeglut.h>

#include "vevra/app/simulator.h"
#include "vevra/gpu/texture_names.h"

namespace {

constexpr int kGrid = 10;

Simulator* simulator() {
    static Simulator* sim = [] {
        int argc = 1;
        char navn[] = "vevra-step-benchmark";
        char* argv[] = {navn, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(64, 64);
        glutCreateWindow("vevra-step-benchmark");
        glutHideWindow();
        glewInit();
        initTextureNames();
        return new Simulator(kGrid, kGrid);
    }();
    return sim;
}

void BM_Step(benchmark::State& state) {
    Simulator* sim = simulator();
    sim->setDumpEnabled(state.range(0) != 0);
    for (auto _ : state) {
        sim->step();
        glFinish();
    }
    state.SetLabel(state.range(0) != 0 ? "with dump" : "without dump");
}
BENCHMARK(BM_Step)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path mappe =
        std::filesystem::temp_directory_path() / ("vevra-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(mappe / "ut-filer");
    std::filesystem::current_path(mappe);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(mappe);
    return 0;
}
