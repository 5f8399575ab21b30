/*
 * Scans the arguments by exact string match and ends the process with an answer or a refusal. Help
 * is looked for first, so it wins when both options are given.
 */
#include "tools/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/standard_output.h"

#ifndef CLOTH_VERSION
#error "CLOTH_VERSION must be the project's version (target cloth_version)"
#endif

bool hasArgument(int argc, char** argv, const char* argument, int count) {
    // Index 0 is the program name, so a count of 1 looks at argv[1] alone.
    for (int k = 1; k < argc && k <= count; ++k) {
        if (std::strcmp(argv[k], argument) == 0) {
            return true;
        }
    }
    return false;
}

void printVersion(const char* tool) {
    std::printf("%s %s\n", tool, CLOTH_VERSION);
}

void refuseArgument(const char* tool, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help' for more information.\n", tool,
                 argument[0] == '-' ? "unknown option" : "unexpected argument", argument, tool);
    std::exit(kUsageError);
}

void answerHelpAndVersion(int argc, char** argv, const char* tool, const char* usage, int count) {
    if (hasArgument(argc, argv, "--help", count)) {
        std::fputs(usage, stdout);
        // Checked before exiting, because exit flushes the stream too but ignores a failed write.
        finishStandardOutput(tool);
        std::exit(EXIT_SUCCESS);
    }
    if (hasArgument(argc, argv, "--version", count)) {
        printVersion(tool);
        finishStandardOutput(tool);
        std::exit(EXIT_SUCCESS);
    }
}
