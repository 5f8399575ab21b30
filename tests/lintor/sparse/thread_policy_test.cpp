// The default thread count from what competes for the cores, and the numbers it is given as
// the system's files hold them: /proc/stat's times split by nice, over the affinity mask only,
// less the process's own; a cgroup's cpu.max.
#include "lintor/sparse/thread_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lintor/sparse/core_load.h"

namespace {

TEST(ThreadPolicyTest, TakesTheCoresNothingOfItsPriorityWantsWithinMaskAndQuota) {
    struct Case {
        const char* what;
        CoreCounts counts;  // cpus, quota, competing, lower, waiting
        int current;        // threads the step ran on
        int threads;
    };
    const Case cases[] = {
        {"an idle machine", {15, 0.0, 0.0, 0.0, 0.0}, 1, 4},
        {"two idle CPUs in the mask", {2, 0.0, 0.0, 0.0, 0.0}, 4, 2},
        {"one CPU in the mask", {1, 0.0, 0.0, 0.0, 0.0}, 1, 1},
        {"a quota of 2.5 CPUs", {15, 2.5, 0.0, 0.0, 0.0}, 4, 2},
        {"a quota of half a CPU", {15, 0.5, 0.0, 0.0, 0.0}, 1, 1},
        {"a quota above the default", {15, 8.0, 0.0, 0.0, 0.0}, 4, 4},
        {"busy work on every core", {15, 0.0, 15.0, 0.0, 0.5}, 4, 1},
        {"one thread of ours sharing a busy core", {4, 0.0, 3.5, 0.0, 0.5}, 1, 1},
        {"three cores busy of six", {6, 0.0, 3.0, 0.0, 0.3}, 4, 3},
        {"a little noise", {4, 0.0, 0.4, 0.0, 0.2}, 4, 4},
        {"half a core taken", {4, 0.0, 0.5, 0.0, 0.2}, 4, 3},
        {"the ticks' error below zero", {4, 0.0, -0.3, 0.0, 0.2}, 4, 4},
        {"more work than CPUs", {4, 0.0, 9.0, 0.0, 0.6}, 2, 1},
        {"the quota below the free cores", {8, 3.0, 4.0, 0.0, 0.3}, 4, 3},
        {"the free cores below the quota", {8, 6.0, 6.0, 0.0, 0.3}, 4, 2},
        {"niced work that yields", {4, 0.0, 0.0, 4.0, 0.02}, 4, 4},
        {"niced work that does not yield", {4, 0.0, 0.0, 3.5, 0.5}, 1, 1},
        {"niced work beside work of ours", {8, 0.0, 2.0, 3.0, 0.3}, 4, 3},
        // Other work filled the cores the step left idle, but its threads had their cores.
        {"work beside a step that did not wait", {4, 0.0, 3.0, 0.0, 0.01}, 1, 2},
        {"and beside two threads", {4, 0.0, 2.0, 0.0, 0.05}, 2, 3},
        {"four threads that did not wait", {4, 0.0, 1.0, 0.0, 0.05}, 4, 4},
        {"not past the CPUs", {2, 0.0, 2.0, 0.0, 0.0}, 2, 2},
        {"not past the quota", {8, 2.0, 6.0, 0.0, 0.0}, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(threadsFor(c.counts, c.current), c.threads) << c.what;
    }
}

// Three CPUs; CPU 1 is left out of the mask. Between the two texts CPU 0 ran 50 ticks of
// user, system, interrupt and steal time and 30 of niced time, CPU 2 40 ticks busy and 60
// niced, CPU 1 100 busy; guest time is part of user time already and must not count twice.
TEST(ThreadPolicyTest, OthersWorkIsTheMasksTimeLessOursSplitByPriority) {
    const char* before =
        "cpu  300 300 300 300 0 0 0 0 0 0\n"
        "cpu0 100 100 100 100 0 0 0 0 0 0\n"
        "cpu1 100 100 100 100 0 0 0 0 0 0\n"
        "cpu2 100 100 100 100 0 0 0 0 0 0\n"
        "intr 123 4 5 6\n";
    const char* after =
        "cpu  490 490 490 490 0 0 0 0 0 0\n"
        "cpu0 120 130 110 110 0 10 5 5 77 0\n"
        "cpu1 200 100 100 100 0 0 0 0 0 0\n"
        "cpu2 130 160 110 120 0 0 0 0 0 0\n"
        "intr 123 4 5 6\n";
    const double tick = 0.01;
    LoadSnapshot first;
    LoadSnapshot second;
    ASSERT_TRUE(parseCpuTimes(before, tick, first.times));
    ASSERT_TRUE(parseCpuTimes(after, tick, second.times));
    ASSERT_EQ(second.times.size(), 3u);
    first.wall = 10.0;
    second.wall = 10.5;
    first.own = 1.0;
    second.own = 1.2;  // 20 ticks of our own
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(0, &mask);
    CPU_SET(2, &mask);
    // At nice 0: (50 + 40 - 20) ticks over 0.5 s, and the niced 30 + 60 ticks below it.
    CoreCounts counts;
    othersWork(first, second, mask, false, counts);
    EXPECT_NEAR(counts.competing, 0.7 / 0.5, 1e-9);
    EXPECT_NEAR(counts.lower, 0.9 / 0.5, 1e-9);
    // Niced, our 20 ticks are niced ones, and every other tick is of our priority or above.
    othersWork(first, second, mask, true, counts);
    EXPECT_NEAR(counts.competing, 1.6 / 0.5, 1e-9);
    EXPECT_EQ(counts.lower, 0.0);

    std::vector<CpuTime> none;
    EXPECT_FALSE(parseCpuTimes("intr 1 2 3\n", tick, none));
}

TEST(ThreadPolicyTest, CpuMaxGivesTheQuotaInCpusAndNoneForMaxOrAnythingElse) {
    struct Case {
        const char* text;
        double cpus;
    };
    const Case cases[] = {
        {"200000 100000\n", 2.0}, {"150000 100000", 1.5},
        {"50000 100000\n", 0.5},  {"max 100000\n", 0.0},
        {"-1 100000\n", 0.0},     {"100000 0\n", 0.0},
        {"100000\n", 0.0},        {"", 0.0},
        {"100000 1000x\n", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(quotaFromCpuMax(c.text), c.cpus) << '"' << c.text << '"';
    }
}

}  // namespace
