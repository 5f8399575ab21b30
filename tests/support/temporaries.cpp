/*
 * Sets up process and file states for tests of temporary files, with ownTemporary supplying the
 * per-process name that plant may occupy, and polls a file while two child processes rewrite it.
 */
#include "temporaries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_folder.h"

pid_t deadPid() {
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and the unflushed stdio buffers inherited from the test
        // process.
        _exit(0);
    }
    // Until it is waited for, the ended child stays a zombie and its PID still exists.
    waitpid(child, nullptr, 0);
    return child;
}

std::string ownTemporary(const std::string& name) {
    return name + "." + std::to_string(getpid()) + ".tmp";
}

std::string plant(const PlantedCase& c, const std::string& target, const std::string& victim) {
    const std::string planted = c.ownName ? ownTemporary(target) : target + ".tmp";
    if (c.what == Planted::SymlinkOutside) {
        EXPECT_EQ(symlink(victim.c_str(), planted.c_str()), 0) << planted;
    } else {
        EXPECT_EQ(mkfifo(planted.c_str(), 0644), 0) << planted;
    }
    return planted;
}

void expectOnlyWholeReads(const std::string& path, pid_t (&writers)[2],
                          const std::string (&wholes)[2]) {
    constexpr int kReportedReads = 5;
    int running = 2;
    int reads = 0;
    int broken = 0;
    while (running > 0) {
        const std::string seen = readFile(path);
        ++reads;
        // Only the first five broken reads are reported singly; the check after the loop gives the
        // total.
        if (seen != wholes[0] && seen != wholes[1] && ++broken <= kReportedReads) {
            ADD_FAILURE() << "read " << reads << ": " << seen.size() << " bytes, neither whole";
        }
        for (pid_t& writer : writers) {
            int status = 0;
            if (writer > 0 && waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                // Zero marks a writer as collected, in the caller's array too, so it is not waited
                // for again.
                writer = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
}
