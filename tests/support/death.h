// Death tests match what the dying child wrote to standard error, but the
// programs report their fatal errors on standard output: the child sends its
// standard output there first. What was buffered before goes where it was
// meant to, so it cannot be taken for the report.
#pragma once

#include <cstdio>

#include <unistd.h>

inline void stdoutToStderr() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The statement ends the process as a failing container does: exit code 1,
// the message on standard output.
#define EXPECT_FATAL(statement, message) \
    EXPECT_EXIT((stdoutToStderr(), (void)(statement)), ::testing::ExitedWithCode(1), message)
