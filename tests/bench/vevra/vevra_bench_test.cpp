// vevra-bench, the headless stepper, as a user runs it: the trace has a line a step and the
// run's grade, the GPU step stays within a stated bound of its CPU reference over 100 steps,
// and without a display it brings its own X server. (Its dumps are the window's:
// vevra_options_test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<double> fieldsOf(const std::string& line) {
    std::vector<double> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(std::strtod(field.c_str(), nullptr));
    }
    return fields;
}

// Runs vevra-bench to its end with status 0; its standard output.
std::string runBench(const std::vector<std::string>& arguments) {
    ScratchFolder folder;
    ProgramOptions options;
    options.arguments = arguments;
    Program bench(VEVRA_BENCH_PROGRAM, folder.path().string(), options);
    EXPECT_TRUE(bench.waitForExit(0, kStartSeconds)) << bench.report();
    return bench.standardOutput();
}

TEST(VevraBench, TracesEveryStepAndEndsWithTheRunsGrade) {
    const std::string trace = runBench({"--steps", "3", "--trace", "-", "--iterations", "12"});
    const std::vector<std::string> lines = linesOf(trace);
    ASSERT_EQ(lines.size(), 6u);
    // The closing line ends with its line end, as every line of the file does.
    EXPECT_EQ(trace.back(), '\n');
    EXPECT_EQ(lines[0], "# grid 10 x 10, 12 iterations a step");
    EXPECT_EQ(lines[1],
              "step,residual,relative_residual,fastest_m_per_s,farthest_m,largest_strain");
    for (int step = 1; step <= 3; ++step) {
        const std::vector<double> f = fieldsOf(lines[1 + step]);
        ASSERT_EQ(f.size(), 6u) << lines[1 + step];
        EXPECT_EQ(f[0], step);
        // Falling from rest under gravity: 9.81 m/s^2 for `step` steps of 0.01 s.
        EXPECT_NEAR(f[3], 0.0981 * step, 0.001);
        EXPECT_GE(f[1], 0.0);
    }
    EXPECT_EQ(lines[5].rfind("# smooth: strain ", 0), 0u) << lines[5];
}

// Over the first 100 steps of the 10 x 10 sheet at its own 30 iterations, positions differ by
// at most 1.9e-7 of the largest position and velocities by 2.1e-4 of the largest velocity
// (float32 rounding, and sums in another order); the bounds leave a factor of five.
TEST(VevraBench, GpuStepStaysNearItsCpuReferenceFor100Steps) {
    constexpr double kPositionBound = 1e-6;
    constexpr double kVelocityBound = 1e-3;
    const std::vector<std::string> lines = linesOf(runBench({"--steps", "100", "--compare", "-"}));
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0],
              "grid,iterations,step,position_m,position_relative,velocity_m_per_s,"
              "velocity_relative");
    double position = 0.0, velocity = 0.0;
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::vector<double> f = fieldsOf(lines[k]);
        ASSERT_EQ(f.size(), 7u) << lines[k];
        EXPECT_EQ(f[2], double(k));
        position = std::max(position, f[4]);
        velocity = std::max(velocity, f[6]);
    }
    EXPECT_LT(position, kPositionBound);
    EXPECT_LT(velocity, kVelocityBound);
}

TEST(VevraBench, StartsAnXServerOfItsOwnWithoutADisplay) {
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    const std::string out = runBench({"--steps", "1"});
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(out.rfind("median_us ", 0), 0u) << out;
}

}  // namespace
