// Container failures print on standard output and end the process. Death
// tests match what the dying child wrote to standard error, so the child
// sends its standard output there first.
#pragma once

#include <unistd.h>

inline void stdoutToStderr() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

#define EXPECT_FATAL(statement, message) \
    EXPECT_EXIT((stdoutToStderr(), (void)(statement)), ::testing::ExitedWithCode(1), message)
