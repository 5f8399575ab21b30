// Both benches when an output cannot be written whole: standard output on a full disk, or past
// the file size limit, and vevra-bench's dumps into a full, a read-only or a size-limited
// folder. Each must end with status 1 and say so in its last line on standard error. The full
// and the read-only folder are small file systems mounted for the one run, in a user and a
// mount namespace of its own, which Debian 12 lets any user make.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "scratch_folder.h"
#include "shell_word.h"

namespace {

struct Ended {
    int status;             // -1 when a signal ended the run
    std::string lastError;  // the last line of standard error
};

// Runs the script with bash in `folder`, the benches' paths in LB and VB (which the script
// quotes: the build may lie in a folder whose path holds spaces); standard output goes where
// the script sends it.
Ended runScript(const std::string& script, const ScratchFolder& folder) {
    const std::string command =
        "cd " + shellWord(folder.path().string()) + " && LB=" + shellWord(LINTOR_BENCH) +
        " VB=" + shellWord(VEVRA_BENCH) + " bash -c " + shellWord(script) + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "popen failed"};
    }
    std::string errors;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        errors.append(buffer, n);
    }
    const int status = pclose(pipe);
    while (!errors.empty() && errors.back() == '\n') {
        errors.pop_back();
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            errors.substr(errors.find_last_of('\n') + 1)};
}

TEST(BenchOutputs, AnOutputNotWrittenWholeEndsTheRunWithStatusOneAndSaysSo) {
    // A file system of 16 kB at dumps/ (the fifteen dumps take some 140 kB), read-only or not.
    // The mount is made in a user namespace of its own as well, so that a normal user may make it.
    const std::string tmpfs =
        "mkdir dumps && unshare --user --map-root-user --mount bash -c \"mount -t tmpfs -o "
        "size=16k";
    const std::string dumpInto = "tmpfs dumps && exec \\\"\\$VB\\\" --steps 1 --dump dumps\"";
    const struct {
        const char* what;
        std::string script;
        std::string lastError;
    } cases[] = {
        {"lintor-bench's dump on a full disk", "\"$LB\" --dump --grid 4 --steps 1 >/dev/full",
         "lintor-bench: could not write standard output: No space left on device"},
        {"lintor-bench's timing on a full disk", "\"$LB\" --grid 4 --steps 1 >/dev/full",
         "lintor-bench: could not write standard output: No space left on device"},
        {"lintor-bench's help on a full disk", "\"$LB\" --help >/dev/full",
         "lintor-bench: could not write standard output: No space left on device"},
        {"lintor-bench's dump past the file size limit",
         "ulimit -f 1 && \"$LB\" --dump --grid 10 --steps 1 >out.txt",
         "lintor-bench: could not write standard output: File too large"},
        {"vevra-bench's timing on a full disk", "\"$VB\" --steps 1 >/dev/full",
         "vevra-bench: could not write standard output: No space left on device"},
        {"vevra-bench's version on a full disk", "\"$VB\" --version >/dev/full",
         "vevra-bench: could not write standard output: No space left on device"},
        {"vevra-bench's dumps past the file size limit",
         "mkdir dumps && ulimit -f 8 && \"$VB\" --steps 1 --dump dumps",
         "vevra-bench: could not write every dump into 'dumps/'"},
        {"vevra-bench's dumps into a full folder", tmpfs + " " + dumpInto,
         "vevra-bench: could not write every dump into 'dumps/'"},
        {"vevra-bench's dumps into a read-only folder", tmpfs + ",ro " + dumpInto,
         "vevra-bench: could not write every dump into 'dumps/'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        const Ended ended = runScript(c.script, folder);
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(ended.lastError, c.lastError);
    }
}

}  // namespace
