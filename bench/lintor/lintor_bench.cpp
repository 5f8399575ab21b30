// lintor-bench: steps the cloth headlessly, as the frame loop does while the
// simulation runs (beregnF, then step), and reports the time per step or,
// with --dump, the final state of every particle. The solve options and the
// tuning keys are lintor's own (lintor_controls), so a run here is a run of
// lintor without its window; --trace follows the solve, the sheet's spread and
// its strain step by step and grades the run (lintor/physics/grade.h).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lintor/app/out_of_memory.h"
#include "lintor/app/solve_options.h"
#include "lintor/app/tuning_keys.h"
#include "lintor/physics/blow_up.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/grade.h"
#include "lintor/physics/mat3.h"
#include "lintor/physics/spring_strain.h"
#include "lintor/physics/tunables.h"
#include "lintor/sparse/parallel.h"
#include "stability_trace.h"
#include "tools/bench_command_line.h"
#include "tools/standard_output.h"

namespace {

constexpr const char* kTool = "lintor-bench";
constexpr int kWriteFailed = 1;  // exit status when an output could not be written
constexpr BenchCommandLine kCommandLine(kTool, kSmallestGrid, kLargestGrid, "");

struct BenchOptions : BenchRun {
    BenchOptions() : BenchRun(GRID_N) {}

    bool dump = false;
    bool rebuild = false;
    SolveOptions solve;
    std::string press;
};

void printUsage() {
    std::printf(
        "Usage: lintor-bench [OPTION...]\n"
        "\n"
        "Builds lintor's hanging sheet and steps it N times without a window (force\n"
        "evaluation, then the implicit step), as lintor does once per frame while\n"
        "running. Prints the median and the minimum time per step in microseconds,\n"
        "and the threads the last step ran on, 'median_us X min_us Y threads T', or\n"
        "with --dump the state after the last step. LINTOR_THREADS (or else\n"
        "OMP_NUM_THREADS), 1 to %d, sets the thread count; without either it follows\n"
        "the machine's load, 1 to %d threads. Sheets below %d particles always step on\n"
        "one.\n"
        "\n"
        "Options:\n"
        "  --steps N       number of steps, 0 <= N <= %d (default %d)\n"
        "  --grid N        an N x N sheet hanging from its first two rows,\n"
        "                  %d <= N <= %d (default %d)\n",
        kMaxStepThreads, kDefaultThreads, kParallelParticles, kMostBenchSteps, kDefaultBenchSteps,
        kSmallestGrid, kLargestGrid, GRID_N);
    printSolveOptionsHelp(stdout);
    std::printf(
        "  --press KEYS    press lintor's tuning keys before the first step, as its\n"
        "                  keyboard does, e.g. AA or VZ; each multiplies (first key) or\n"
        "                  divides (second key) its value by 1.1:\n");
    for (size_t i = 0; i < kTunableCount; ++i) {
        const Tunable& tunable = kTunables[i];
        if (tunable.up != kNoKey) {
            std::printf("                    %c / %c  %s\n", std::toupper(tunable.up),
                        std::toupper(tunable.down), tunable.name);
        }
    }
    std::printf(
        "  --trace FILE    write one CSV line a step to FILE ('-': standard output,\n"
        "                  instead of the timing): step, sweeps done, relative residual,\n"
        "                  fastest particle's speed (m/s), largest distance of a\n"
        "                  particle from the sheet's start centre (m), largest strain\n"
        "                  of a stretch or shear spring; then the run's grade in one\n"
        "                  line, '# smooth: ...', '# rough: ...' or '# diverged at step\n"
        "                  K: ...', with the measures that decided it. Rough: the\n"
        "                  median strain over %d steps above %.2f. Diverged: a value\n"
        "                  not finite, a particle farther than %.0f m from the start\n"
        "                  centre, one faster than %.0f m/s for %d steps in a row, or a\n"
        "                  zero pivot; the run ends at that step.\n"
        "  --dump          instead of timing, print after the last step one line per\n"
        "                  particle: p x y z vx vy vz (full double precision)\n"
        "  --rebuild       step on the literal containers, every matrix cleared and\n"
        "                  rebuilt every step: the reference for the compact step\n"
        "                  (the same results, to the bit)\n"
        "  --help          print this help and exit\n"
        "  --version       print the version and exit\n"
        "\n"
        "Files: reads none; writes only the trace. The construction's progress lines\n"
        "go to standard error, and so does, once, the report of a zero pivot in the\n"
        "inversion of a diagonal block (nothing waits on standard input).\n"
        "\n"
        "Exit status: 0 done, 1 the trace or standard output could not be written whole,\n"
        "2 a bad command line.\n",
        Grader::kWindowSteps, Grader::kRoughStrain, kBlowUpDistance, kBlowUpSpeed,
        Grader::kFastStepsToDiverge);
}

// True for '-' and for a name of the file standard output writes (/dev/stdout, or the file it
// is redirected to): a trace written there through a second descriptor of its own would write
// over the report or the dump, and they over it.
bool isStandardOutput(const std::string& path) {
    struct stat named;
    struct stat output;
    return path == "-" || (stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
                           named.st_dev == output.st_dev && named.st_ino == output.st_ino);
}

BenchOptions readOptions(int argc, char** argv) {
    BenchOptions options;
    std::string error;
    for (int k = 1; k < argc; ++k) {
        const char* arg = argv[k];
        const OptionRead solve = readSolveOption(argc, argv, k, options.solve, error);
        if (solve == OptionRead::Refused) {
            kCommandLine.refuse(error);
        } else if (solve == OptionRead::Taken) {
            continue;
        }
        if (kCommandLine.readRunOption(argc, argv, k, options)) {
            continue;
        }
        if (std::strcmp(arg, "--press") == 0) {
            options.press = kCommandLine.valueOf(arg, argc, argv, k);
            // Refused here, as lintor refuses it, before anything is built or printed.
            for (const char key : options.press) {
                if (!isTuningKey(static_cast<unsigned char>(key))) {
                    kCommandLine.refuse(std::string("'") + key +
                                        "' in --press is not a tuning key");
                }
            }
        } else if (std::strcmp(arg, "--dump") == 0) {
            options.dump = true;
        } else if (std::strcmp(arg, "--rebuild") == 0) {
            options.rebuild = true;
        } else {
            kCommandLine.refuseArgument(arg);
        }
    }
    if (!finishSolveOptions(options.solve, error)) {
        kCommandLine.refuse(error);
    }
    if (!options.trace.empty() && isStandardOutput(options.trace)) {
        if (options.dump) {
            kCommandLine.refuse("--dump and --trace " + options.trace +
                                " cannot share standard output");
        }
        options.trace = "-";
    }
    // The trace shows the residual of every step.
    options.solve.settings.measureResidual |= !options.trace.empty();
    return options;
}

// The construction's progress lines go to standard error, so standard
// output carries only the report, the dump or the trace.
void initQuietly(int grid) {
    // Text already buffered has to leave before the descriptor is switched, or it would end up on
    // standard error.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    fabric.init(grid);
    // Likewise the construction's lines must be flushed while the descriptor still points to
    // standard error; left in the buffer, they would come out on standard output after the
    // restore.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// Presses the keys, each a tuning key (readOptions), as lintor's keyboard does, after the
// construction, which sets the particle mass.
void pressKeys(const std::string& keys) {
    for (const char key : keys) {
        pressTuningKey(static_cast<unsigned char>(key));
    }
}

// A zero pivot is reported on standard error, the first one only, and the step goes on: nothing
// here waits for a key. A traced run looks at zeroPivotMet after its step and ends there,
// diverged.
std::atomic<bool> zeroPivotMet{false};

void reportZeroPivotOnce(const char* message) {
    if (!zeroPivotMet.exchange(true)) {
        std::fputs(message, stderr);
    }
}

StepMeasures measureStep(const SolveReport& report, const Centre& start) {
    const SheetSpread spread = measureSpread(fabric.x, fabric.v, start);
    return {report.residual, spread.fastestSpeed, spread.farthestDistance,
            largestStrain(fabric.mesh, fabric.x)};
}

// x and v hold three consecutive entries per particle. 17 significant digits are enough to read
// back the same double, so two dumps can be compared exactly.
void printDump() {
    const int n = fabric.mesh.vertexCount;
    for (int p = 0; p < n; ++p) {
        std::printf("%d %.17g %.17g %.17g %.17g %.17g %.17g\n", p, fabric.x(3 * p),
                    fabric.x(3 * p + 1), fabric.x(3 * p + 2), fabric.v(3 * p), fabric.v(3 * p + 1),
                    fabric.v(3 * p + 2));
    }
}

// Sorts the caller's vector in place. For an even count the median is the upper of the two middle
// values: 10, 12, 15, 40 prints median 15 and minimum 10. With --steps 0 there is nothing to
// index, hence the line of zeros.
void printTiming(std::vector<double>& micros) {
    const int threads = stepsInParallel(fabric.mesh.vertexCount) ? stepThreads() : 1;
    if (micros.empty()) {
        std::printf("median_us 0 min_us 0 threads %d\n", threads);
        return;
    }
    std::sort(micros.begin(), micros.end());
    std::printf("median_us %.3f min_us %.3f threads %d\n", micros[micros.size() / 2],
                micros.front(), threads);
}

}  // namespace

int main(int argc, char** argv) {
    endOnOutOfMemory(kTool, "try a smaller --grid");
    // A write past the file size limit (ulimit -f) fails with EFBIG, which the checks of the
    // outputs report, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    kCommandLine.answerHelpAndVersion(argc, argv, printUsage);
    const BenchOptions options = readOptions(argc, argv);
    reportZeroPivotsWith(reportZeroPivotOnce);

    initQuietly(options.grid);
    pressKeys(options.press);
    if (options.rebuild) {
        fabric.matrixBuild = MatrixBuild::Rebuilt;
    }

    std::string error;
    StabilityTrace trace;
    const bool tracing = !options.trace.empty();
    if (tracing && !trace.open(options.trace, options.solve.settings, error)) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        return kWriteFailed;
    }
    const Centre start = centreOf(fabric.x);

    std::vector<double> micros;
    int done = 0;
    while (done < options.steps) {
        const auto begin = std::chrono::steady_clock::now();
        followLoad(fabric.mesh.vertexCount);
        fabric.beregnF();
        const SolveReport report = fabric.step(options.solve.settings);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        ++done;
        if (!tracing) {
            continue;
        }
        const bool diverged = trace.addStep(done, report, measureStep(report, start));
        if (zeroPivotMet.load()) {
            trace.zeroPivot();
            break;
        }
        if (diverged) {
            break;
        }
    }

    if (tracing && !trace.close(error)) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        return kWriteFailed;
    }
    if (options.dump) {
        printDump();
    } else if (options.trace != "-") {
        printTiming(micros);
    }
    finishStandardOutput(kTool);
    return 0;
}
