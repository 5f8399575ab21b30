// What every tool of ours (the data generator, the benchmarks, own_display) answers on its
// command line, the way command-line tools commonly do: --help prints what the tool does, its
// options, what it reads and writes and its exit codes on standard output and exits 0;
// --version prints the tool's name and the project's version and exits 0; an argument the tool
// does not know is refused on standard error with a hint, exit status 2.
#pragma once

#include <climits>

// Exit status of a command line the tool refuses.
constexpr int kUsageError = 2;
// The `count` that looks at every argument.
constexpr int kEveryArgument = INT_MAX;

// True when `argument` is one of the first `count` arguments after the program name.
bool hasArgument(int argc, char** argv, const char* argument, int count = kEveryArgument);

void printVersion(const char* tool);

// "TOOL: unknown option 'X'" (or "unexpected argument" for one that is no option) and the hint,
// on standard error; exits with kUsageError.
[[noreturn]] void refuseArgument(const char* tool, const char* argument);

// Answers --help with `usage` and --version, if either is among the first `count` arguments,
// and exits (status 1 when standard output could not take the answer); returns otherwise.
void answerHelpAndVersion(int argc, char** argv, const char* tool, const char* usage,
                          int count = kEveryArgument);
