// The iterations of a counting loop, exact for every relation and step, and
// the loops that are refused: those without end, those longer than the
// driver runs, and those whose float counter would round.
#include "vevra/cgrt/loop_count.h"

#include <gtest/gtest.h>

namespace {

using cgrt::KnownValue;

// Holds cgrt::countIterations to two tables, one of loops whose count is known and one of loops it
// refuses with an error text. Each row gives the start, relation, bound and step of a counting
// loop. The helpers i and f wrap a number as a KnownValue and differ only in its first field, true
// for i and false for f.
KnownValue i(double v) {
    return KnownValue{true, v};
}

KnownValue f(double v) {
    return KnownValue{false, v};
}

TEST(LoopCount, EveryRelationAndStepIsCountedExactly) {
    // The count is how often the relation holds while the start advances by the step: 10 >= 0 by
    // -2 holds at 10, 8, 6, 4, 2 and 0, so 6 times. A relation that is false at the start gives 0
    // and still ok, whatever the step: 5 > 6 by 1 is a loop that never begins, not one that never
    // ends.
    const struct {
        KnownValue start;
        const char* relation;
        KnownValue bound;
        KnownValue step;
        long long iterations;
    } cases[] = {
        {f(1), "<=", f(25), f(1), 25},  // the shipped passes' slots
        {f(0), "<", f(3), f(1), 3},         {i(0), "<", i(10), i(3), 4},
        {i(0), "<=", i(9), i(3), 4},        {i(10), ">", i(0), i(-1), 10},
        {i(10), ">=", i(0), i(-2), 6},      {f(0), "<", f(1), f(0.25), 4},
        {f(0.5), "<", f(2.25), f(0.5), 4},  {i(0), "<", f(2.5), i(1), 3},
        {i(5), "<", i(5), i(1), 0},         {i(5), ">", i(6), i(1), 0},
        {i(0), "<", i(65535), i(1), 65535}, {i(-16777215), "<", i(-16777200), i(1), 15},
    };
    for (const auto& c : cases) {
        const cgrt::LoopCount count = cgrt::countIterations(c.start, c.relation, c.bound, c.step);
        EXPECT_TRUE(count.ok) << c.start.value << c.relation << c.bound.value << ": "
                              << count.error;
        EXPECT_EQ(count.iterations, c.iterations) << c.start.value << c.relation << c.bound.value;
    }
}

TEST(LoopCount, LoopsTheDriverWouldEndOrRoundAreRefused) {
    // Counting up from 16777200 passes 2^24 = 16777216, beyond which a float no longer holds every
    // integer. The last row is accepted, as 0.5, 1.5, 2.5 and 3.5 are all exact.
    const struct {
        KnownValue start;
        const char* relation;
        KnownValue bound;
        KnownValue step;
        const char* error;
    } cases[] = {
        {i(0), "<", i(4), i(-1), "never ends"},
        {i(0), "<", i(4), i(0), "never ends"},
        {i(0), ">=", i(-4), i(1), "never ends"},
        {i(0), "<", i(65536), i(1), "runs more than 65535 times"},
        {f(0), "<", f(1e30), f(1), "runs more than 65535 times"},
        {f(0), "<", f(1), f(0.1f), "does not hold exactly"},
        {f(16777200), "<", f(16777300), f(1), "does not hold exactly"},
        {f(0.5), "<", f(4), f(1), ""},
    };
    for (const auto& c : cases) {
        const cgrt::LoopCount count = cgrt::countIterations(c.start, c.relation, c.bound, c.step);
        EXPECT_EQ(count.ok, *c.error == '\0') << c.start.value << c.relation << c.bound.value;
        // For an accepted row the expected text is empty, which find locates at 0 in any string,
        // so only the check of ok decides there.
        EXPECT_NE(count.error.find(c.error), std::string::npos) << count.error;
    }
}

}  // namespace
