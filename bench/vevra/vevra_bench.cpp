// vevra-bench: steps vevra's GPU sheet without a window of its own, as vevra does once per
// step, and reports the time per step, or follows the run step by step (--trace) and grades
// it, or sets it against the CPU reference of the same step (--compare); --dump writes the
// fifteen dumps of the last step. It needs an OpenGL context, so it opens a hidden window,
// on a virtual X server of its own when there is no display.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glew.h>

#include <GL/freeglut.h>

#include "bench/vevra/cpu_reference/cpu_reference.h"
#include "gpu_cpu_difference.h"
#include "hidden_window.h"
#include "run_trace.h"
#include "sheet_measures.h"
#include "tools/bench_command_line.h"
#include "tools/standard_output.h"
#include "tools/virtual_display.h"
#include "vevra/app/installed_programs.h"
#include "vevra/app/out_of_memory.h"
#include "vevra/app/simulator.h"

namespace {

constexpr const char* kTool = "vevra-bench";
constexpr int kDefaultGrid = 10;
constexpr int kRunFailed = 1;  // exit status when an output could not be written
constexpr BenchCommandLine kCommandLine(kTool, Simulator::kSmallestGrid, Simulator::kLargestGrid,
                                        "a whole number from ");

struct BenchOptions : BenchRun {
    BenchOptions() : BenchRun(kDefaultGrid) {}

    int iterations = 0;   // 0: the simulator's default for the grid
    std::string dump;     // "" for none, else the folder, ending with '/'
    std::string compare;  // as trace
};

void printUsage() {
    std::printf(
        "Usage: vevra-bench [OPTION...]\n"
        "\n"
        "Builds vevra's GPU sheet and steps it N times without a window of its own, as\n"
        "vevra does at each step, and prints the median and the minimum time per step\n"
        "in microseconds, 'median_us X min_us Y' (each step waited for with glFinish,\n"
        "the dump not written). It opens a hidden window; without DISPLAY it starts a\n"
        "virtual X server (Xvfb) of its own for it. Like vevra it runs Mesa's software\n"
        "renderer on one thread unless LP_NUM_THREADS is set.\n"
        "\n"
        "Options:\n"
        "  --steps N       number of steps, 0 <= N <= %d (default %d)\n"
        "  --grid N        an N x N sheet hanging from its first row,\n"
        "                  %d <= N <= %d (default %d)\n"
        "  --iterations N  conjugate-gradient iterations a step, 1 <= N <= %d\n"
        "                  (default 3 (N + N) / 2, 30 on the 10 x 10 sheet)\n"
        "  --dump DIR      after the last step write its fifteen dumps (F.txt ...\n"
        "                  Vel.txt, as vevra writes into ut-filer/) into the folder DIR,\n"
        "                  which must exist\n"
        "  --trace FILE    write one CSV line a step to FILE ('-': standard output,\n"
        "                  instead of the timing): step, the residual ||r|| the solve\n"
        "                  left, ||r|| / ||b||, the fastest particle's speed (m/s), the\n"
        "                  largest distance of a particle from the sheet's start centre\n"
        "                  (m) and the largest spring strain |L / L0 - 1|; then the run's\n"
        "                  grade as lintor-bench gives it: '# smooth: ...', '# rough:\n"
        "                  ...' or '# diverged at step K: ...'. The run ends where it\n"
        "                  diverged.\n"
        "  --compare FILE  step the CPU reference of the GPU step (double precision,\n"
        "                  same sheet, constants and iterations) beside it and write one\n"
        "                  CSV line a step to FILE ('-': standard output): grid,\n"
        "                  iterations, step, the largest difference of a position (m)\n"
        "                  and of a velocity (m/s) component, each also relative to the\n"
        "                  largest component of the reference's state\n"
        "  --help          print this help and exit\n"
        "  --version       print the version and exit\n"
        "\n"
        "Files: reads vevra's program files as vevra does (the working directory, else\n"
        "the shipped folder); writes only the dumps, the trace and the comparison. The\n"
        "simulator's progress lines go to standard error.\n"
        "\n"
        "Exit status: 0 done, 1 no X server, a program file that does not compile or\n"
        "an output that could not be written, 2 a bad command line.\n",
        kMostBenchSteps, kDefaultBenchSteps, Simulator::kSmallestGrid, Simulator::kLargestGrid,
        kDefaultGrid, Simulator::kMostIterations);
}

std::string dumpFolder(const char* text) {
    struct stat info;
    if (stat(text, &info) != 0 || !S_ISDIR(info.st_mode)) {
        kCommandLine.refuse(std::string("--dump: '") + text + "' is not a folder");
    }
    const std::string folder = text;
    return folder.back() == '/' ? folder : folder + '/';
}

BenchOptions readOptions(int argc, char** argv) {
    BenchOptions options;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        if (kCommandLine.readRunOption(argc, argv, k, options)) {
            continue;
        }
        if (std::strcmp(arg, "--iterations") == 0) {
            options.iterations = kCommandLine.parseCount(
                arg, kCommandLine.valueOf(arg, argc, argv, k), 1, Simulator::kMostIterations);
        } else if (std::strcmp(arg, "--dump") == 0) {
            options.dump = dumpFolder(kCommandLine.valueOf(arg, argc, argv, k));
        } else if (std::strcmp(arg, "--compare") == 0) {
            options.compare =
                kCommandLine.outputName(arg, kCommandLine.valueOf(arg, argc, argv, k));
        } else {
            kCommandLine.refuseArgument(arg);
        }
    }
    if (options.trace == "-" && options.compare == "-") {
        kCommandLine.refuse("--trace - and --compare - cannot share standard output");
    }
    return options;
}

// The simulator's progress lines (its construction's, one per spring, and the dump's) go to
// standard error, so standard output carries only the timing, the trace or the comparison.
template <typename Work>
void withProgressOnStandardError(Work work) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    work();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// The comparison's CSV, checked once at the close as the trace is.
class Comparison {
  public:
    bool open(const std::string& path, std::string& error) {
        m_path = path;
        m_out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
        if (m_out == nullptr) {
            error = "cannot write the comparison to '" + path + "': " + std::strerror(errno);
            return false;
        }
        std::fprintf(m_out,
                     "grid,iterations,step,position_m,position_relative,velocity_m_per_s,"
                     "velocity_relative\n");
        return true;
    }
    void addStep(int grid, int iterations, int step, const StateDifference& d) {
        std::fprintf(m_out, "%d,%d,%d,%.6e,%.6e,%.6e,%.6e\n", grid, iterations, step, d.position,
                     d.positionRelative, d.velocity, d.velocityRelative);
    }
    bool close(std::string& error) {
        const bool written = std::fflush(m_out) == 0 && std::ferror(m_out) == 0;
        const bool closed = m_out == stdout || std::fclose(m_out) == 0;
        m_out = nullptr;
        if (!written || !closed) {
            error = "could not write the comparison to '" + m_path + "': " + std::strerror(errno);
            return false;
        }
        return true;
    }

  private:
    FILE* m_out = nullptr;
    std::string m_path;
};

void printTiming(std::vector<double>& micros) {
    if (micros.empty()) {
        std::printf("median_us 0 min_us 0\n");
        return;
    }
    std::sort(micros.begin(), micros.end());
    std::printf("median_us %.3f min_us %.3f\n", micros[micros.size() / 2], micros.front());
}

// The simulator, as vevra's, lives until the process ends.
Simulator* g_simulator = nullptr;
// The virtual X server started for the run, or -1.
pid_t g_server = -1;

[[noreturn]] void fail(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
    std::exit(kRunFailed);
}

// Ends the server however the process ends (also through an exit deeper down: a program file
// that does not compile), once GLUT has closed its connection to it.
void endServerAtExit() {
    if (glutGet(GLUT_INIT_STATE)) {
        glutExit();
    }
    endVirtualDisplay(g_server);
}

// The display of DISPLAY, or else a virtual X server of our own.
void useDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return;
    }
    std::string name, error;
    g_server = startVirtualDisplay(name, error);
    if (g_server < 0) {
        fail(error);
    }
    std::atexit(endServerAtExit);
    setenv("DISPLAY", name.c_str(), 1);
}

Simulator& buildSimulator(const BenchOptions& options) {
    // As in vevra: the step's many small passes are far cheaper on one thread.
    setenv("LP_NUM_THREADS", "0", 0);
    withProgressOnStandardError([&] {
        openHiddenWindow(kTool);
        g_simulator = new Simulator(options.grid, options.grid);
    });
    if (options.iterations > 0) {
        g_simulator->setIterations(options.iterations);
    }
    g_simulator->setDumpEnabled(false);
    return *g_simulator;
}

// What a run writes beside the timing: the trace with the grade, the comparison with the CPU
// reference stepped beside the GPU.
struct Outputs {
    Outputs(const BenchOptions& options, const Simulator& sim)
        : measures(options.grid, options.grid),
          trace(measures.startReach()),
          sheet(options.grid, options.grid),
          tracing(!options.trace.empty()),
          comparing(!options.compare.empty()) {
        std::string error;
        if (tracing && !trace.open(options.trace, options.grid, sim.iterations(), error)) {
            fail(error);
        }
        if (comparing && !comparison.open(options.compare, error)) {
            fail(error);
        }
        sheet.iterations = sim.iterations();
    }
    run::SheetMeasures measures;
    run::Trace trace;
    Comparison comparison;
    reference::Sheet sheet;
    bool tracing;
    bool comparing;
};

// Steps the sheet, each step waited for and timed; follows it into the outputs. Ends early when
// the traced run diverges. The time of every step, in microseconds.
std::vector<double> runSteps(const BenchOptions& options, Simulator& sim, Outputs& out) {
    const int grid = options.grid;
    std::vector<double> micros;
    for (int step = 1; step <= options.steps; ++step) {
        const auto begin = std::chrono::steady_clock::now();
        sim.step();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        if (out.comparing) {
            out.sheet.step();
            const std::vector<float> x = run::readRole(sim, Simulator::kPos, grid, grid);
            const std::vector<float> v = run::readRole(sim, Simulator::kVel, grid, grid);
            out.comparison.addStep(grid, sim.iterations(), step, differenceFrom(out.sheet, x, v));
        }
        if (out.tracing && out.trace.addStep(step, out.measures.measure(sim))) {
            break;
        }
    }
    return micros;
}

void closeOutputs(Outputs& out) {
    std::string error;
    if (out.tracing && !out.trace.close(error)) {
        fail(error);
    }
    if (out.comparing && !out.comparison.close(error)) {
        fail(error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    endOnOutOfMemory(kTool, "try a smaller --grid");
    // A write past the file size limit (ulimit -f) fails with EFBIG, which the checks of the
    // outputs report, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    useInstalledProgramFiles();
    kCommandLine.answerHelpAndVersion(argc, argv, printUsage);
    const BenchOptions options = readOptions(argc, argv);
    useDisplay();
    Simulator& sim = buildSimulator(options);
    Outputs outputs(options, sim);

    std::vector<double> micros = runSteps(options, sim, outputs);
    bool dumped = true;
    if (!options.dump.empty()) {
        withProgressOnStandardError([&] { dumped = sim.skrivTeksturer(options.dump); });
    }
    if (!dumped) {
        fail("could not write every dump into '" + options.dump + "'");
    }
    closeOutputs(outputs);
    if (options.trace != "-" && options.compare != "-") {
        printTiming(micros);
    }
    finishStandardOutput(kTool);
    return 0;
}
