// The step's thread count from the environment: a whole number in range is
// taken, anything else is reported and leaves the count to follow the load;
// and a count the program has set is not overridden by the environment.
#include "lintor/sparse/parallel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets (or, given null, unsets) a variable for one scope, and restores it.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_old = m_had ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* m_name;
    bool m_had;
    std::string m_old;
};

TEST(ParallelTest, TheEnvironmentFixesACountInRangeAndReportsAnyOther) {
    struct Case {
        const char* lintor;  // null: unset
        const char* omp;
        int threads;           // 0: follows the load
        const char* reported;  // the variable named in the report, or null
    };
    const Case cases[] = {
        {"3", nullptr, 3, nullptr},
        {"1", "7", 1, nullptr},
        {"256", nullptr, 256, nullptr},
        {" 5", nullptr, 5, nullptr},
        {"0", nullptr, 0, "LINTOR_THREADS=\"0\""},
        {"-2", nullptr, 0, "LINTOR_THREADS=\"-2\""},
        {"257", nullptr, 0, "LINTOR_THREADS=\"257\""},
        {"4x", nullptr, 0, "LINTOR_THREADS=\"4x\""},
        {"", "2", 0, "LINTOR_THREADS=\"\""},  // set, so it decides alone
        {nullptr, "2", 2, nullptr},
        {nullptr, "100000", 0, "OMP_NUM_THREADS=\"100000\""},
        {nullptr, "4,2", 0, "OMP_NUM_THREADS=\"4,2\""},
        {nullptr, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lintor ? c.lintor : "unset") + " / " +
                     (c.omp ? c.omp : "unset"));
        const ScopedVariable lintor("LINTOR_THREADS", c.lintor);
        const ScopedVariable omp("OMP_NUM_THREADS", c.omp);
        testing::internal::CaptureStdout();
        EXPECT_EQ(threadsFromEnvironment(), c.threads);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.reported != nullptr) {
            EXPECT_EQ(out, std::string(c.reported) +
                               " er ikke et heltall fra 1 til 256; bruker opptil 4 tr\xe5"
                               "der etter maskinens last\n");
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST(ParallelTest, ACountTheProgramSetStandsAgainstTheEnvironment) {
    const int before = stepThreads();
    const ScopedVariable lintor("LINTOR_THREADS", "5");
    setStepThreads(3);
    readStepThreads();
    EXPECT_EQ(stepThreads(), 3);
    followLoad(kParallelParticles);
    EXPECT_EQ(stepThreads(), 3);
    setStepThreads(before);
}

}  // namespace
