// The temporaries of the whole-file writing: what another process, or a planted link or FIFO,
// leaves at a temporary name is neither written through nor waited on; two writers of one
// file never put a cut or mixed file under its name; leftovers of dead processes go, those of
// live ones stay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_folder.h"
#include "temporaries.h"
#include "vevra/gpu/temporary_file.h"
#include "vevra/gpu/whole_file.h"

namespace fs = std::filesystem;

namespace {

class PlantedAtTemporary : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedAtTemporary, IsNeitherFollowedNorWaitedOn) {
    const PlantedCase& c = GetParam();
    ScratchFolder folder;
    ScratchFolder outside;
    const std::string target = folder / "A.txt";
    const std::string victim = outside.write("victim", "not to be touched\n");
    const std::string planted = plant(c, target, victim);
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(writeWholeFile(target, "the dump\n"), WholeFileResult::Written);

    EXPECT_EQ(readFile(target), "the dump\n");
    EXPECT_EQ(readFile(victim), "not to be touched\n");
    // A leftover under this process's own name is replaced; another name is not ours to remove.
    EXPECT_EQ(fs::is_symlink(planted) || fs::is_fifo(planted), !c.ownName);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedAtTemporary, testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.label); });

// Two processes replacing one file over and over, each with a text of its own length: every
// read finds one of the two whole, and no temporary is left.
TEST(WholeFileWriters, TwoProcessesNeverLeaveACutOrMixedFile) {
    ScratchFolder folder;
    const std::string target = folder / "A.txt";
    const std::string texts[] = {std::string(200000, 'a') + "\n", std::string(70000, 'b') + "\n"};
    constexpr int kWritesEach = 400;
    writeFile(target, texts[0]);

    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = fork();
        ASSERT_GE(writers[i], 0);
        if (writers[i] == 0) {
            for (int n = 0; n < kWritesEach; ++n) {
                if (writeWholeFile(target, texts[i]) != WholeFileResult::Written) {
                    _exit(1);
                }
            }
            _exit(0);
        }
    }
    expectOnlyWholeReads(target, writers, texts);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"A.txt"});
}

bool isText(std::string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".txt";
}

struct LeftoverCase {
    const char* label;
    std::string name;
    bool removed;
};

TEST(LeftoverTemporaries, ThoseOfDeadProcessesGoTheOthersStay) {
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(getppid());
    const LeftoverCase cases[] = {
        {"a dead process's", "A.txt." + dead + ".tmp", true},
        {"this process's", ownTemporary("B.txt"), true},
        {"a live process's", "A.txt." + live + ".tmp", false},
        {"not of our files", "A.dat." + dead + ".tmp", false},
        {"the fixed name", "A.txt.tmp", false},
        {"no PID", "A.txt.x" + dead + ".tmp", false},
        {"a leading zero", "A.txt.0" + dead + ".tmp", false},
        {"a final file", "A.txt", false},
    };
    ScratchFolder folder;
    for (const LeftoverCase& c : cases) {
        folder.write(c.name, "x");
    }

    ASSERT_TRUE(removeLeftoverTemporaries(folder.path().string() + "/", isText));

    for (const LeftoverCase& c : cases) {
        EXPECT_EQ(!fs::exists(folder / c.name), c.removed) << c.label << ": " << c.name;
    }
    EXPECT_FALSE(removeLeftoverTemporaries((folder / "missing") + "/", isText));
}

}  // namespace
