// Time of one vevra step at several grid sizes against the same step done on
// the CPU, and of the text dump that ends every step in the program.
//
//   BM_GpuStep/N      Simulator(N, N)::step without the dump: every pass of
//                     the step, waited for with glFinish, so the figure holds
//                     the passes' work and not only their submission.
//   BM_PassFloor/N    the passes of that step again, each over the same
//                     target and viewport and reading the target of the pass
//                     before it, with a trivial program that sets nothing:
//                     what any step of so many dependent passes costs.
//   BM_CpuStep/N      the CPU reference of the same step (forces, Jacobians,
//                     the filtered preconditioned CG with the same iteration
//                     count, integration) in double precision.
//   BM_Dump/10        the fifteen dump files of a 10 x 10 sheet alone.
//   BM_StepWithDump/10 a step as the program runs it.
//
// Like vevra, it runs Mesa's software renderer on one thread unless the user
// has set LP_NUM_THREADS: with worker threads each small pass costs a hundred
// times more. It opens a hidden GLUT window, so it needs an X server, and runs
// in a temporary folder that holds "ut-filer", so the dump writes its files as
// the program does; the folder goes when the process exits, also through an
// exit() deeper down (no X server, a program file that does not compile).
#include <cstdio>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include "bench/vevra/cpu_reference/cpu_reference.h"
#include "hidden_window.h"
#include "tools/command_line.h"
#include "vevra/app/out_of_memory.h"
#include "vevra/app/simulator.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/pass_state.h"

namespace {

constexpr const char* kUsage =
    "Usage: vevra-step-benchmark [LIBRARY-OPTION...]\n"
    "\n"
    "Times vevra's step, Simulator(N, N)::step without the dump (BM_GpuStep/N), against\n"
    "its pass floor, the same passes with a trivial program (BM_PassFloor/N), and the\n"
    "CPU reference of the same step in double precision (BM_CpuStep/N) for N = 10,\n"
    "20, 40 and 64, and the fifteen dump files of the 10 x 10 sheet alone (BM_Dump/10)\n"
    "and with a step (BM_StepWithDump/10). It opens a hidden window, so it needs an X\n"
    "server (without one, run it under own_display), and runs Mesa's software\n"
    "renderer on one thread unless LP_NUM_THREADS is set. It reads vevra's program\n"
    "files as vevra does and writes the dumps into a temporary folder\n"
    "($TMPDIR/vevra-bench-XXXXXX), removed when it ends; the simulator's progress\n"
    "lines are dropped and the table goes to standard output.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 no X server or a program file that does not compile,\n"
    "2 a bad command line.\n"
    "\n"
    "Options of the benchmark library (Google Benchmark):\n";

// The folder the dumps are written into, made and entered at the first call and removed with
// everything in it when the process exits.
class DumpFolder {
  public:
    DumpFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vevra-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("vevra-step-benchmark: mkdtemp");
            std::exit(EXIT_FAILURE);
        }
        path_ = pattern;
        std::filesystem::create_directory(path_ / "ut-filer");
        std::filesystem::current_path(path_);
    }
    ~DumpFolder() {
        std::error_code ignored;
        std::filesystem::current_path(path_.parent_path(), ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    DumpFolder(const DumpFolder&) = delete;
    DumpFolder& operator=(const DumpFolder&) = delete;

  private:
    std::filesystem::path path_;
};

void enterDumpFolder() {
    static DumpFolder folder;
}

// The grid sizes of the scaling table: the program's 10 and up to the largest
// whose 26 x 3N block texture still fits llvmpipe's 16384-texel limit.
constexpr int kGrids[] = {10, 20, 40, 64};
constexpr int kProgramGrid = 10;

// The program of the pass floor, written into the benchmark's working folder:
// one fetch of its input, so that each pass waits for the one before it.
constexpr const char* kFloorFile = "passFloor.cg";
constexpr const char* kFloorSource =
    "float4 main(float2 coords : TEXCOORD0, uniform samplerRECT v) : COLOR\n"
    "{\n"
    "    return texRECT(v, float2(0.5, 0.5));\n"
    "}\n";
// Depth of the floor's quads, as the step draws them.
constexpr float kZ = -0.5f;

Simulator* simulator(int grid) {
    static std::map<int, Simulator*> simulators;
    Simulator*& sim = simulators[grid];
    if (sim == nullptr) {
        openHiddenWindow("vevra-step-benchmark");
        sim = new Simulator(grid, grid);
        // llvmpipe compiles each program's code at its first draw: not timed.
        sim->setDumpEnabled(false);
        sim->step();
        glFinish();
    }
    return sim;
}

reference::Sheet& cpuSheet(int grid) {
    static std::map<int, reference::Sheet> sheets;
    return sheets.try_emplace(grid, grid, grid).first->second;
}

// A simulator of its own, whose targets the floor overwrites, the passes of
// one of its steps, and the trivial program.
struct Floor {
    Simulator* sim = nullptr;
    std::vector<PassRecord> passes;
    CGStruct* program = nullptr;
    PassState state;
};

void drawFloorQuad() {
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, kZ);
    glVertex3f(1.0f, -1.0f, kZ);
    glVertex3f(1.0f, 1.0f, kZ);
    glVertex3f(-1.0f, 1.0f, kZ);
    glEnd();
}

// The passes of the step in their order, as one run, waited for.
void replay(Floor& f) {
    {
        PassScope run(f.state);
        f.state.useProgram(*f.program, false);
        const Draw* input = f.passes.back().target;
        for (const PassRecord& pass : f.passes) {
            f.state.setTarget(*pass.target);
            f.state.bindInput(GL_TEXTURE0, *input, f.program->m_fragmentParams[0]);
            f.state.viewport(0, 0, pass.width, pass.height);
            f.state.identityModelView();
            drawFloorQuad();
            input = pass.target;
        }
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glFinish();
}

Floor& passFloor(int grid) {
    static std::map<int, Floor> floors;
    Floor& f = floors[grid];
    if (f.sim == nullptr) {
        openHiddenWindow("vevra-step-benchmark");
        f.sim = new Simulator(grid, grid);
        f.sim->setDumpEnabled(false);
        f.sim->setPassLog(&f.passes);
        f.sim->step();
        f.sim->setPassLog(nullptr);
        const char* names[] = {"v"};
        f.program = new CGStruct(nullptr, kFloorFile, nullptr, 0, names, 1, nullptr, "main");
        // As the step's programs, the trivial one is compiled at its first draw.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_DEPTH_TEST);
        replay(f);
    }
    return f;
}

void BM_PassFloor(benchmark::State& state) {
    Floor& f = passFloor(static_cast<int>(state.range(0)));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    for (auto _ : state) {
        replay(f);
    }
    state.counters["passes"] = static_cast<double>(f.passes.size());
}

void BM_GpuStep(benchmark::State& state) {
    Simulator* sim = simulator(static_cast<int>(state.range(0)));
    sim->setDumpEnabled(false);
    for (auto _ : state) {
        sim->step();
        glFinish();
    }
}

void BM_CpuStep(benchmark::State& state) {
    reference::Sheet& sheet = cpuSheet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sheet.step();
        benchmark::DoNotOptimize(sheet.x.data());
    }
}

void BM_Dump(benchmark::State& state) {
    Simulator* sim = simulator(static_cast<int>(state.range(0)));
    sim->setDumpEnabled(false);
    sim->step();
    for (auto _ : state) {
        sim->skrivTeksturer();
    }
}

void BM_StepWithDump(benchmark::State& state) {
    Simulator* sim = simulator(static_cast<int>(state.range(0)));
    sim->setDumpEnabled(true);
    for (auto _ : state) {
        sim->step();
        glFinish();
    }
}

void gridSizes(benchmark::internal::Benchmark* b) {
    for (int grid : kGrids) {
        b->Arg(grid);
    }
}

BENCHMARK(BM_GpuStep)->Apply(gridSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassFloor)->Apply(gridSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuStep)->Apply(gridSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dump)->Arg(kProgramGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepWithDump)->Arg(kProgramGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    endOnOutOfMemory("vevra-step-benchmark", "try a smaller sheet (--benchmark_filter)");
    if (hasArgument(argc, argv, "--help")) {
        std::fputs(kUsage, stdout);
        std::fflush(stdout);
        // The library prints its options and ends the process.
        benchmark::Initialize(&argc, argv);
        return 0;
    }
    if (hasArgument(argc, argv, "--version")) {
        printVersion("vevra-step-benchmark");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        refuseArgument("vevra-step-benchmark", argv[1]);
    }
    setenv("LP_NUM_THREADS", "0", 0);
    enterDumpFolder();
    std::ofstream(kFloorFile) << kFloorSource;

    // The simulator's progress lines (one per spring when it is built, some
    // 90,000 at grid 64, and one per dump) go to /dev/null; the table goes to
    // the standard output the benchmark was started with.
    std::fflush(stdout);
    const int tableFd = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
    __gnu_cxx::stdio_filebuf<char> tableBuffer(tableFd, std::ios::out);
    std::ostream table(&tableBuffer);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&table);
    reporter.SetErrorStream(&std::cerr);

    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
