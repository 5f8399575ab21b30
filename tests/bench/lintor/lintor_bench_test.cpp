// lintor-bench from the outside: its report, its dump and its refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool with the given arguments, after the given variable
// settings; standard error is dropped.
ToolRun run(const std::string& arguments, const std::string& environment = "") {
    const std::string command =
        "env " + environment + " " + std::string(LINTOR_BENCH) + " " + arguments + " 2>/dev/null";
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

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

TEST(LintorBenchTest, BadArgumentsAreRefusedWithStatusTwo) {
    for (const char* arguments : {"--steps", "--steps -1", "--steps 12x", "--steps 99999999999",
                                  "--grid 1", "--grid 401", "--grid", "--bogus", "10"}) {
        SCOPED_TRACE(arguments);
        const ToolRun r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
    }
    const ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--grid N"), std::string::npos);
    EXPECT_NE(help.out.find("--dump"), std::string::npos);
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

// LINTOR_THREADS reaches the step of a sheet large enough for threads;
// a smaller one steps on one thread whatever it says.
TEST(LintorBenchTest, TimingReportsTheThreadsOfTheStep) {
    const struct {
        const char* arguments;
        const char* environment;
        int threads;
    } cases[] = {
        {"--steps 2 --grid 40", "LINTOR_THREADS=3", 3},
        {"--steps 2 --grid 40", "OMP_NUM_THREADS=2", 2},
        {"--steps 2 --grid 20", "LINTOR_THREADS=3", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.arguments);
        const ToolRun r = run(c.arguments, std::string("-u LINTOR_THREADS ") + c.environment);
        ASSERT_EQ(r.status, 0);
        double median = -1, minimum = -1;
        int threads = -1;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "median_us %lf min_us %lf threads %d", &median,
                              &minimum, &threads),
                  3)
            << r.out;
        EXPECT_EQ(threads, c.threads);
    }
}

TEST(LintorBenchTest, TheDumpHoldsOneFullPrecisionLinePerParticle) {
    const ToolRun r = run("--steps 10 --dump");
    ASSERT_EQ(r.status, 0);
    const std::vector<std::string> all = lines(r.out);
    ASSERT_EQ(all.size(), 400u);
    for (size_t p = 0; p < all.size(); ++p) {
        int index = -1;
        double state[6];
        ASSERT_EQ(std::sscanf(all[p].c_str(), "%d %lf %lf %lf %lf %lf %lf", &index, &state[0],
                              &state[1], &state[2], &state[3], &state[4], &state[5]),
                  7)
            << all[p];
        EXPECT_EQ(index, static_cast<int>(p));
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

}  // namespace
