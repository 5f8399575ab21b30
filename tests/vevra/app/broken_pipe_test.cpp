// vevra whose standard output is a pipe that nobody reads: its progress lines are lost, and it
// opens its window, steps on P, writes its dumps and ends with status 0 on Escape. Before, the
// first line it printed ended it with SIGPIPE.
#include <gtest/gtest.h>

#include <filesystem>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

constexpr const char* kTitle = "Simple Floating Point Texture";

TEST(VevraBrokenPipe, StepsWritesItsDumpsAndEndsOnEscape) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "ut-filer");
    Program vevra(BROKEN_PIPE_START, folder.path());
    ASSERT_TRUE(vevra.waitForWindow(kTitle));

    for (int step = 0; step < 2; ++step) {
        std::filesystem::remove(folder / "ut-filer/Vel.txt");
        vevra.key("p");
        ASSERT_TRUE(vevra.waitForFile(folder / "ut-filer/Vel.txt", kActSeconds)) << "step " << step;
    }
    vevra.key("Escape");

    EXPECT_TRUE(vevra.waitForExit(0));
}

}  // namespace
