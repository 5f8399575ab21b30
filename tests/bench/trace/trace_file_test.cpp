// The file a bench's trace goes to: made anew, or standard output for "-", and every write
// checked at the close, where a lost write is reported with the file's name and the reason.
#include "bench/trace/trace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "scratch_folder.h"

namespace {

TEST(TraceFile, ANamedFileIsMadeAnewAndHoldsWhatWasWritten) {
    ScratchFolder folder;
    const std::string path = folder.write("trace.csv", "an older trace, longer than the new\n");
    std::string error;
    std::FILE* out = openTraceFile(path, error);
    ASSERT_NE(out, nullptr) << error;
    std::fputs("step\n1\n", out);
    EXPECT_TRUE(closeTraceFile(out, path, error)) << error;
    EXPECT_EQ(folder.read("trace.csv"), "step\n1\n");
}

// Standard output for a while on a device that takes no byte, as a full disk or a pipe nobody
// reads: the close reports the loss, and leaves standard output open.
TEST(TraceFile, StandardOutputIsFlushedAndCheckedAndStaysOpen) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_NE(full, -1);
    dup2(full, STDOUT_FILENO);
    close(full);
    std::string error;
    std::FILE* out = openTraceFile("-", error);
    const bool isStandardOutput = out == stdout;
    std::fputs("step\n", out);
    const bool closed = closeTraceFile(out, "-", error);
    const bool stillOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::clearerr(stdout);
    EXPECT_TRUE(isStandardOutput);
    EXPECT_FALSE(closed);
    EXPECT_EQ(error, "could not write the trace to '-': No space left on device");
    EXPECT_TRUE(stillOpen);
}

TEST(TraceFile, WhatCannotBeWrittenIsReportedWithTheFileAndTheReason) {
    ScratchFolder folder;
    std::string error;
    const std::string missing = folder / "no-such-folder/trace.csv";
    EXPECT_EQ(openTraceFile(missing, error), nullptr);
    EXPECT_EQ(error, "cannot write the trace to '" + missing + "': No such file or directory");

    // A device that takes no byte: the loss shows at the close, not at the write.
    std::FILE* full = openTraceFile("/dev/full", error);
    ASSERT_NE(full, nullptr) << error;
    std::fputs("step\n", full);
    EXPECT_FALSE(closeTraceFile(full, "/dev/full", error));
    EXPECT_EQ(error, "could not write the trace to '/dev/full': No space left on device");
}

}  // namespace
