// The step's thread count from LINTOR_THREADS: a whole number in range is
// taken, anything else is reported and changes nothing.
#include "lintor/sparse/parallel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Feeds readStepThreads a table of values in one process and checks both the count it leaves and
// what it prints. The count carries over from row to row, so the table's order matters: the
// refused values expect the 256 set by the third row.
TEST(ParallelTest, LintorThreadsSetsTheCountOrIsReported) {
    const int before = stepThreads();
    setStepThreads(2);
    struct Case {
        const char* value;
        int threads;  // the count afterwards
        bool reported;
    };
    const Case cases[] = {
        {"3", 3, false},   {"1", 1, false},   {"256", 256, false},
        {"0", 256, true},  {"-2", 256, true}, {"257", 256, true},
        {"4x", 256, true}, {"", 256, true},   {" 5", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("LINTOR_THREADS", c.value, 1);
        testing::internal::CaptureStdout();
        readStepThreads();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stepThreads(), c.threads);
        if (c.reported) {
            // The literal is split after \xe5 because a hex escape would take the following d and
            // e as further digits.
            EXPECT_EQ(out, "LINTOR_THREADS=\"" + std::string(c.value) +
                               "\" er ikke et heltall fra 1 til 256; bruker 256 tr\xe5"
                               "der\n");
        } else {
            EXPECT_EQ(out, "");
        }
    }
    unsetenv("LINTOR_THREADS");
    // A count other than 256 shows that an unset variable leaves it alone.
    setStepThreads(4);
    readStepThreads();
    EXPECT_EQ(stepThreads(), 4);
    setStepThreads(before);
}

}  // namespace
