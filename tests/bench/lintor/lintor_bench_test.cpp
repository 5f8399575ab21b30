// lintor-bench from the outside: its report, its dump, its trace and its refusals, and its
// --press against the keyboard's presses in this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lintor/app/keyboard.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/tunables.h"
#include "scratch_folder.h"
#include "shell_word.h"
#include "wait.h"

namespace {

// Runs the lintor-bench program as a child process and judges it by its exit status and printed
// text. Each test passes a command line to run, cuts the output with lines where it needs single
// lines, and reads numbers back with sscanf; traceSteps does this for a trace. Expected step
// counts and states are exact values, so a change to the physics or the solver shows up here. The
// last test also changes the tunables of this process, which are shared state, and puts them back
// to their start values.
struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool with the given arguments, after the given variable settings;
// standard error is dropped, or read with the output.
ToolRun run(const std::string& arguments, bool withErrors = false,
            const std::string& environment = "") {
    const std::string command = "env " + environment + " " + shellWord(LINTOR_BENCH) + " " +
                                arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun result{-1, ""};
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A final newline adds no empty line, so the size is the number of lines printed, and empty output
// gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

TEST(LintorBenchTest, BadArgumentsAreRefusedWithStatusTwo) {
    for (const char* arguments :
         {"--steps", "--steps -1", "--steps 12x", "--steps 99999999999", "--grid 1", "--grid 401",
          "--grid", "--bogus", "10", "--sweeps 0", "--tolerance 1", "--max-sweeps 5",
          "--sweeps 9 --tolerance 0.1", "--press", "--press AP", "--press 'A '", "--trace",
          "--trace ''", "--trace - --dump"}) {
        SCOPED_TRACE(arguments);
        const ToolRun r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
    }
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"--grid N", "--dump", "--sweeps N", "--tolerance R", "--max-sweeps M", "--press KEYS",
          "A / S  STRETCH_KS", "--trace FILE", "--rebuild", "Exit status"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    const ToolRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "lintor-bench " CLOTH_VERSION "\n");

    // Refused before the sheet is built: nothing but the refusal, on either stream.
    const ToolRun refused = run("--press AR", true);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out,
              "lintor-bench: 'R' in --press is not a tuning key\n"
              "Try 'lintor-bench --help' for more information.\n");
}

TEST(LintorBenchTest, TimingPrintsMedianAndMinimum) {
    const ToolRun r = run("--steps 3 --grid 4");
    ASSERT_EQ(r.status, 0);
    double median = -1, minimum = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "median_us %lf min_us %lf", &median, &minimum), 2)
        << r.out;
    EXPECT_GE(median, minimum);
    EXPECT_GT(minimum, 0.0);
}

// LINTOR_THREADS or OMP_NUM_THREADS reaches the step of a sheet large enough
// for threads; a smaller one steps on one thread whatever they say. Without
// a valid one the count follows the load, from one thread to four, and an
// invalid one is reported (a count OpenMP cannot start ended the process).
TEST(LintorBenchTest, TimingReportsTheThreadsOfTheStep) {
    const struct {
        const char* arguments;
        const char* environment;
        int fewest;
        int most;
        bool reported;
    } cases[] = {
        {"--steps 2 --grid 40", "LINTOR_THREADS=3", 3, 3, false},
        {"--steps 2 --grid 40", "OMP_NUM_THREADS=2", 2, 2, false},
        {"--steps 2 --grid 20", "LINTOR_THREADS=3", 1, 1, false},
        {"--steps 2 --grid 40", "-u OMP_NUM_THREADS", 1, 4, false},
        {"--steps 2 --grid 40", "OMP_NUM_THREADS=100000", 1, 4, true},
        {"--steps 2 --grid 40", "LINTOR_THREADS=many OMP_NUM_THREADS=2", 1, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.arguments);
        const ToolRun r = run(c.arguments, true, std::string("-u LINTOR_THREADS ") + c.environment);
        ASSERT_EQ(r.status, 0);
        const size_t timing = r.out.find("median_us ");
        ASSERT_NE(timing, std::string::npos) << r.out;
        double median = -1, minimum = -1;
        int threads = -1;
        ASSERT_EQ(std::sscanf(r.out.c_str() + timing, "median_us %lf min_us %lf threads %d",
                              &median, &minimum, &threads),
                  3)
            << r.out;
        EXPECT_GE(threads, c.fewest);
        EXPECT_LE(threads, c.most);
        EXPECT_EQ(r.out.find("er ikke et heltall fra 1 til 256") != std::string::npos, c.reported)
            << r.out;
    }
}

TEST(LintorBenchTest, TheDumpHoldsOneFullPrecisionLinePerParticle) {
    const ToolRun r = run("--steps 10 --dump");
    ASSERT_EQ(r.status, 0);
    const std::vector<std::string> all = lines(r.out);
    // Without --grid the sheet is 20 x 20, hence 400 particles.
    ASSERT_EQ(all.size(), 400u);
    for (size_t p = 0; p < all.size(); ++p) {
        int index = -1;
        double state[6];
        ASSERT_EQ(std::sscanf(all[p].c_str(), "%d %lf %lf %lf %lf %lf %lf", &index, &state[0],
                              &state[1], &state[2], &state[3], &state[4], &state[5]),
                  7)
            << all[p];
        EXPECT_EQ(index, static_cast<int>(p));
        // The first 40 particles must keep these two values exactly through the steps. The
        // expected value is the float -0.1f widened to double, which is not the same number as the
        // double -0.1.
        if (p < 40) {
            EXPECT_EQ(state[2], static_cast<double>(-0.1f));
            EXPECT_EQ(state[5], 0.0);
        }
        if (p == 399) {
            // The state after 10 steps, read back exactly from 17 digits.
            EXPECT_EQ(state[0], 0x1.4e665bb6f7d1cp+2);
            EXPECT_EQ(state[2], -0x1.7a8624febcd99p-5);
            EXPECT_EQ(state[5], 0x1.f4048e1074e18p-1);
        }
    }
    const ToolRun small = run("--grid 3 --steps 0 --dump");
    EXPECT_EQ(lines(small.out).size(), 9u);
}

TEST(LintorBenchTest, NeitherMeasuringNorNineGivenSweepsNorTheRebuildChangeTheDump) {
    ScratchFolder folder;
    const std::string plain = run("--steps 40 --dump").out;
    ASSERT_EQ(lines(plain).size(), 400u);
    EXPECT_EQ(run("--steps 40 --sweeps 9 --dump").out, plain);
    EXPECT_EQ(run("--steps 40 --rebuild --dump").out, plain);
    EXPECT_EQ(run("--steps 40 --trace " + shellWord(folder / "t.csv") + " --dump").out, plain);
    EXPECT_NE(run("--steps 40 --sweeps 10 --dump").out, plain);
}

struct TraceStep {
    int step, sweeps;
    double residual, speed, distance, strain;
};

// The step lines of a trace, with its first and its last line apart.
std::vector<TraceStep> traceSteps(const std::vector<std::string>& all) {
    std::vector<TraceStep> steps;
    for (size_t k = 2; k + 1 < all.size(); ++k) {
        TraceStep s;
        EXPECT_EQ(std::sscanf(all[k].c_str(), "%d,%d,%lf,%lf,%lf,%lf", &s.step, &s.sweeps,
                              &s.residual, &s.speed, &s.distance, &s.strain),
                  6)
            << all[k];
        steps.push_back(s);
    }
    return steps;
}

TEST(LintorBenchTest, TheTraceFollowsEveryStepUntilTheSheetDiverges) {
    const ToolRun blown = run("--press A --steps 3000 --trace -");
    ASSERT_EQ(blown.status, 0);
    const std::vector<std::string> all = lines(blown.out);
    ASSERT_GT(all.size(), 3u);
    EXPECT_EQ(all[0].rfind("# dt=0.01 STRETCH_KS=11000 STRETCH_KD=0.0001 ", 0), 0u) << all[0];
    EXPECT_NE(all[0].find("; 9 sweeps a step"), std::string::npos) << all[0];
    EXPECT_EQ(all[1], "step,sweeps,residual,fastest_m_per_s,farthest_m,largest_strain");
    EXPECT_EQ(all.back().rfind("# diverged at step 112: a particle farther than 20 m from the "
                               "start centre; that step: fastest 850.6 m/s, farthest 21.83 m, ",
                               0),
              0u)
        << all.back();
    const std::vector<TraceStep> steps = traceSteps(all);
    ASSERT_EQ(steps.size(), 112u);
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(steps[k].step, int(k + 1));
        EXPECT_EQ(steps[k].sweeps, 9);
    }
    EXPECT_NEAR(steps[29].residual, 0.12, 0.01);
    EXPECT_LT(steps[29].strain, 0.05);
    EXPECT_GT(steps[111].strain, 10.0);
    EXPECT_LE(steps[110].distance, 20.0);
}

// The closing line of a run that did not diverge: its grade and the measures behind it, after
// every step asked for.
TEST(LintorBenchTest, TheTraceEndsWithTheGradeAndItsMeasures) {
    const struct {
        const char* arguments;
        const char* closing;
    } cases[] = {
        {"--steps 300 --trace -", "# smooth: strain 0.09636, fastest 10.91 m/s, residual 0.9583 ("},
        {"--press AAAAAAAA --sweeps 12 --steps 300 --trace -",
         "# rough: strain 0.8785, fastest 44.59 m/s, residual 0.4599, from step 100 ("},
        // The same sheet with the strain limit hangs smooth.
        {"--press AAAAAAAA --sweeps 12 --strain-limit --steps 300 --trace -", "# smooth: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun r = run(c.arguments);
        ASSERT_EQ(r.status, 0);
        const std::vector<std::string> all = lines(r.out);
        EXPECT_EQ(traceSteps(all).size(), 300u);
        EXPECT_EQ(all.back().rfind(c.closing, 0), 0u) << all.back();
        EXPECT_NE(all.back().find("; 300 steps)"), std::string::npos) << all.back();
        // The closing line ends with its line end, as every line of the file does.
        EXPECT_EQ(r.out.back(), '\n');
    }
}

// Enough presses of X (the mass / 1.1) make a diagonal block of the first step's system
// singular. The tool reports it once on standard error and waits for nothing, even with its
// standard input an open pipe that never delivers, and the trace says the run diverged there.
TEST(LintorBenchTest, AZeroPivotIsReportedOnceAndDivergesTheRun) {
    ScratchFolder folder;
    const std::string presses(200, 'X');
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[1]);
        const std::string out = folder / "out.txt", err = folder / "err.txt";
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        execl(LINTOR_BENCH, LINTOR_BENCH, "--press", presses.c_str(), "--steps", "50", "--trace",
              "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    int status = -1;
    EXPECT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, kActSeconds,
                          "lintor-bench to end with its standard input open"));
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(input[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string err = folder.read("err.txt");
    EXPECT_EQ(err.find("Det ble en 0\n"), err.rfind("Det ble en 0\n")) << err;
    EXPECT_NE(err.find("Det ble en 0\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("Det har blitt"), std::string::npos) << err;
    const std::vector<std::string> all = lines(folder.read("out.txt"));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2].rfind("1,9,", 0), 0u) << all[2];
    EXPECT_EQ(all[3].rfind("# diverged at step 1: a zero pivot in the inversion of a diagonal "
                           "block; ",
                           0),
              0u)
        << all[3];
}

TEST(LintorBenchTest, TheToleranceModeReachesItsToleranceOrSaysItDidNot) {
    const ToolRun reached = run("--tolerance 0.001 --steps 30 --trace -");
    ASSERT_EQ(reached.status, 0);
    const std::vector<std::string> all = lines(reached.out);
    EXPECT_NE(all[0].find("; sweeps until the residual is at most 0.001, at most 1000"),
              std::string::npos)
        << all[0];
    int mostSweeps = 0;
    for (const TraceStep& s : traceSteps(all)) {
        EXPECT_LE(s.residual, 0.001) << s.step;
        mostSweeps = std::max(mostSweeps, s.sweeps);
    }
    EXPECT_GT(mostSweeps, 9);
    EXPECT_EQ(all.back().find("not reached"), std::string::npos) << all.back();

    // Five sweeps a step are too few: the steps that missed are counted in the closing line.
    // Twenty miss on one step of the first twenty, which counts all the same.
    const struct {
        int cap;
        int steps;
        int fewestMissed, mostMissed;
    } capped[] = {{5, 30, 11, 30}, {20, 20, 1, 1}};
    for (const auto& c : capped) {
        SCOPED_TRACE(std::to_string(c.cap) + " sweeps at the most");
        const ToolRun cappedRun = run("--tolerance 0.001 --max-sweeps " + std::to_string(c.cap) +
                                      " --steps " + std::to_string(c.steps) + " --trace -");
        const std::vector<std::string> cappedLines = lines(cappedRun.out);
        int missed = 0;
        for (const TraceStep& s : traceSteps(cappedLines)) {
            missed += s.residual > 0.001;
            EXPECT_LE(s.sweeps, c.cap);
        }
        EXPECT_GE(missed, c.fewestMissed);
        EXPECT_LE(missed, c.mostMissed);
        EXPECT_NE(cappedLines.back().find("; the tolerance was not reached within " +
                                          std::to_string(c.cap) + " sweeps on " +
                                          std::to_string(missed) + " steps"),
                  std::string::npos)
            << cappedLines.back();
    }
}

// Standard output redirected to a file, and the trace given that file's name or /dev/stdout:
// the file holds the trace alone, as with '-', not the timing written over its start; beside
// --dump it is refused, as '-' is, and the file keeps nothing of either.
TEST(LintorBenchTest, ATraceNamingStandardOutputsFileIsStandardOutput) {
    ScratchFolder folder;
    const std::string traced = run("--steps 3 --trace -").out;
    ASSERT_EQ(traced.substr(0, 2), "# ");
    const std::string file = folder / "out.csv";
    for (const std::string& name : {std::string("/dev/stdout"), file}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run("--steps 3 --trace " + shellWord(name) + " > " + shellWord(file)).status, 0);
        EXPECT_EQ(folder.read("out.csv"), traced);
        EXPECT_EQ(
            run("--steps 3 --dump --trace " + shellWord(name) + " > " + shellWord(file)).status, 2);
        EXPECT_EQ(folder.read("out.csv"), "");
    }
}

TEST(LintorBenchTest, ATraceThatCannotBeWrittenEndsWithStatusOne) {
    // The two paths fail at different moments: the first cannot be opened, while /dev/full opens
    // and then refuses the data written to it.
    for (const char* path : {"/nonexistent-folder/t.csv", "/dev/full"}) {
        SCOPED_TRACE(path);
        const ToolRun r = run(std::string("--steps 3 --trace ") + path, true);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(std::string("the trace to '") + path + "': "), std::string::npos)
            << r.out;
    }
}

// The keyboard's presses in this process against --press in the tool: the same constants, to
// the last bit, and the same sheet after the steps.
TEST(LintorBenchTest, PressGivesTheConstantsOfTheSameKeysOnTheKeyboard) {
    testing::internal::CaptureStdout();
    fabric.init();
    testing::internal::GetCapturedStdout();
    for (const char* keys : {"AA", "VZ", "sdFGhJkBnMx", "zzzzX"}) {
        SCOPED_TRACE(keys);
        for (size_t i = 0; i < kTunableCount; ++i) {
            *kTunables[i].value = kTunables[i].start;
        }
        std::string expected = "#";
        for (const char* key = keys; *key != '\0'; ++key) {
            keyboard(static_cast<unsigned char>(*key), 0, 0);
        }
        char value[64];
        for (size_t i = 0; i < kTunableCount; ++i) {
            std::snprintf(value, sizeof value, " %s=%.17g", kTunables[i].name, *kTunables[i].value);
            expected += value;
        }
        const ToolRun r = run(std::string("--press ") + keys + " --steps 0 --trace -");
        ASSERT_EQ(r.status, 0);
        const std::string first = lines(r.out).at(0);
        EXPECT_EQ(first.substr(0, first.find(';')), expected);
    }
    for (size_t i = 0; i < kTunableCount; ++i) {
        *kTunables[i].value = kTunables[i].start;
    }
}

}  // namespace
