// The temporary of a frame being written: what another process, or a planted link or FIFO,
// leaves at a temporary name is neither written through nor waited on; two writers of one
// frame name never put a cut or mixed file under it; leftovers of dead processes go, those of
// live ones stay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lintor/app/bilde.h"
#include "lintor/app/temporary_file.h"
#include "scratch_folder.h"
#include "temporaries.h"

namespace fs = std::filesystem;

namespace {

// Noise of one seed: frames of different seeds differ in size and bytes.
std::vector<unsigned char> noise(int side, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> pixels(size_t(side) * size_t(side) * 3);
    for (unsigned char& p : pixels) {
        p = static_cast<unsigned char>(random());
    }
    return pixels;
}

class FramePlantedAtTemporary : public testing::TestWithParam<PlantedCase> {};

TEST_P(FramePlantedAtTemporary, IsNeitherFollowedNorWaitedOn) {
    const PlantedCase& c = GetParam();
    ScratchFolder folder;
    ScratchFolder outside;
    const std::string frame = folder / "frame_0.jpeg";
    const std::string victim = outside.write("victim", "not to be touched\n");
    const std::string planted = plant(c, frame, victim);
    ASSERT_FALSE(HasFailure());
    std::vector<unsigned char> pixels = noise(8, 1);

    skrivJpeg(frame.c_str(), 100, Bilde{pixels.data(), 8, 8, 3});

    Bilde written = lesJpeg(frame.c_str());
    EXPECT_EQ(written.width, 8);
    std::free(written.data);
    EXPECT_EQ(readFile(victim), "not to be touched\n");
    EXPECT_EQ(fs::is_symlink(planted) || fs::is_fifo(planted), !c.ownName);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePlantedAtTemporary, testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.label); });

// Two capturing processes in one folder write the same frame names: every read of a name
// finds one of the two frames whole, and no temporary is left.
TEST(FrameWriters, TwoProcessesNeverLeaveACutOrMixedFrame) {
    ScratchFolder folder;
    const std::string frame = folder / "frame_0.jpeg";
    constexpr int kSides[] = {96, 48};  // pixels
    constexpr int kWritesEach = 150;
    std::string frames[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<unsigned char> pixels = noise(kSides[i], unsigned(i));
        skrivJpeg(frame.c_str(), 100, Bilde{pixels.data(), kSides[i], kSides[i], 3});
        frames[i] = readFile(frame);
    }

    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = fork();
        ASSERT_GE(writers[i], 0);
        if (writers[i] == 0) {
            std::vector<unsigned char> pixels = noise(kSides[i], unsigned(i));
            for (int n = 0; n < kWritesEach; ++n) {
                skrivJpeg(frame.c_str(), 100, Bilde{pixels.data(), kSides[i], kSides[i], 3});
            }
            _exit(0);
        }
    }
    expectOnlyWholeReads(frame, writers, frames);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame_0.jpeg"});
}

bool isJpeg(std::string_view name) {
    return name.size() > 5 && name.substr(name.size() - 5) == ".jpeg";
}

TEST(FrameLeftovers, ThoseOfDeadProcessesGoTheOthersStay) {
    const std::string dead = std::to_string(deadPid());
    const std::string live = std::to_string(getppid());
    struct {
        const char* label;
        std::string name;
        bool removed;
    } const cases[] = {
        {"a dead process's", "frame_1.jpeg." + dead + ".tmp", true},
        {"this process's", ownTemporary("frame_2.jpeg"), true},
        {"a live process's", "frame_1.jpeg." + live + ".tmp", false},
        {"not a frame", "frame_1.png." + dead + ".tmp", false},
        {"the fixed name", "frame_1.jpeg.tmp", false},
        {"a final file", "frame_1.jpeg", false},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        folder.write(c.name, "x");
    }

    ASSERT_TRUE(removeLeftoverTemporaries(folder.path().string() + "/", isJpeg));

    for (const auto& c : cases) {
        EXPECT_EQ(!fs::exists(folder / c.name), c.removed) << c.label << ": " << c.name;
    }
}

}  // namespace
