// The program end to end in a window of its test's own X server, driven like a user would with
// xdotool: the start picture, motion after P, numbered upright frames after C, the start shape
// again after R, a run without the cloth image and with a hostile logo, and the two ways to end.
// The picture checks are pixel statistics that hold for any reasonable rendering of the sheet.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <thread>

#include "lintor/app/bilde.h"
#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "Lintor CPU";
constexpr int kWindow = 1024;  // pixels along each side of the program's window
// The overlay's texts lie inside this box (pixels from the top-left corner).
constexpr int kOverlayLeft = 40, kOverlayRight = 700, kOverlayTop = 30, kOverlayBottom = 215;
// The overlay's lines once the frame rate is shown, a second after the start.
constexpr int kOverlayLines = 6;
// The corner of the flat sheet that is in view at the start, and the pixels that must change
// there once the sheet falls.
constexpr int kCornerRight = 300, kCornerBottom = 28;
constexpr int kMovedPixels = 1000;
// Seconds a paused sheet is watched for any motion. Stillness cannot be waited for; a sheet
// that moves shows it within a few frames.
constexpr double kStillSeconds = 0.3;

bool inOverlay(int x, int y) {
    return x >= kOverlayLeft && x < kOverlayRight && y >= kOverlayTop && y < kOverlayBottom;
}

bool isBlack(const unsigned char* p) {
    return std::max({p[0], p[1], p[2]}) <= 2;
}
bool isColoured(const unsigned char* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) >= 4;
}

// Pixels outside the overlay box that differ in any channel.
int differingPixels(const Screenshot& a, const Screenshot& b) {
    int count = 0;
    for (int y = 0; y < kWindow; ++y) {
        for (int x = 0; x < kWindow; ++x) {
            if (!inOverlay(x, y) && !std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) {
                ++count;
            }
        }
    }
    return count;
}

// Bands of rows in the overlay box that hold white text pixels: one per overlay line.
int overlayTextLines(const Screenshot& shot) {
    int lines = 0;
    bool inLine = false;
    for (int y = kOverlayTop; y < kOverlayBottom; ++y) {
        bool white = false;
        for (int x = kOverlayLeft; x < kOverlayRight && !white; ++x) {
            const unsigned char* p = shot.at(x, y);
            white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
        lines += white && !inLine;
        inLine = white;
    }
    return lines;
}

struct PixelShare {
    double lit;       // share of the region that is not black
    double coloured;  // share of the lit pixels whose channels differ
};

PixelShare pixelShare(const Screenshot& shot, int left, int top, int right, int bottom) {
    int lit = 0, coloured = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!inOverlay(x, y) && !isBlack(shot.at(x, y))) {
                ++lit;
                coloured += isColoured(shot.at(x, y));
            }
        }
    }
    const double area = double(right - left) * (bottom - top);
    return {lit / area, lit > 0 ? double(coloured) / lit : 0.0};
}

// Mean difference per channel between a frame file and a screenshot, over the pixels where
// either the screenshot or its mirror image is not black, with the frame read upright or
// upside down.
double frameDifference(const Bilde& frame, const Screenshot& shot, bool flipped) {
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < kWindow; ++y) {
        const int row = flipped ? kWindow - 1 - y : y;
        for (int x = 0; x < kWindow; ++x) {
            if (isBlack(shot.at(x, y)) && isBlack(shot.at(x, kWindow - 1 - y))) {
                continue;
            }
            const unsigned char* f = frame.data + (size_t(row) * kWindow + x) * 3;
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(int(f[c]) - int(shot.at(x, y)[c]));
            }
            count += 3;
        }
    }
    return count > 0 ? sum / double(count) : 0.0;
}

int highestFrame(const fs::path& folder) {
    int highest = -1;
    for (const auto& entry : fs::directory_iterator(folder)) {
        int number = 0;
        if (std::sscanf(entry.path().filename().c_str(), "frame_%d.jpeg", &number) == 1) {
            highest = std::max(highest, number);
        }
    }
    return highest;
}

// Screenshots until one satisfies `wanted`; returns the last one, and through `found` whether
// it does.
template <typename Wanted>
Screenshot waitForPicture(Program& lintor, Wanted wanted, const std::string& what,
                          testing::AssertionResult* found) {
    Screenshot shot;
    *found = waitUntil(
        [&] {
            shot = lintor.screenshot();
            return shot.width == kWindow && shot.height == kWindow && wanted(shot);
        },
        kActSeconds, what);
    return shot;
}

std::string frameName(int number) {
    return "frame_" + std::to_string(number) + ".jpeg";
}

// The temporary a capture killed mid-frame left behind, and one of a capture still running.
struct FrameLeftovers {
    std::string dead;
    std::string live;
};

FrameLeftovers plantFrameLeftovers(const ScratchFolder& folder) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    FrameLeftovers names{folder / ("frame_7.jpeg." + std::to_string(child) + ".tmp"),
                         folder / ("frame_7.jpeg." + std::to_string(getpid()) + ".tmp")};
    writeFile(names.dead, "cut");
    writeFile(names.live, "being written");
    return names;
}

TEST(LintorWindowTest, ShowsMovesCapturesAndResets) {
    ScratchFolder folder;
    fs::copy(LINTOR_DATA, folder.path(), fs::copy_options::recursive);
    const FrameLeftovers leftovers = plantFrameLeftovers(folder);
    Program lintor(LINTOR_PROGRAM, folder.path());
    ASSERT_TRUE(lintor.waitForWindow(kTitle));

    // Paused at start: the textured corner of the flat sheet in view, the overlay's six lines
    // (the frame rate appears after the first second), and nothing moves. The start picture is
    // one that the next screenshot repeats: the first frame draws the light's line with GL's
    // default normal and texture coordinate, every later one with those the sheet left, so on a
    // slow machine the first frame can already show six lines and still differ from the rest.
    testing::AssertionResult found = testing::AssertionSuccess();
    Screenshot previous;
    const Screenshot start = waitForPicture(
        lintor,
        [&](const Screenshot& s) {
            const bool settled = previous.width == kWindow && previous.height == kWindow &&
                                 differingPixels(previous, s) == 0;
            previous = s;
            return settled && overlayTextLines(s) == kOverlayLines;
        },
        "the overlay's " + std::to_string(kOverlayLines) + " lines on a picture that repeats",
        &found);
    ASSERT_TRUE(found) << lintor.report();
    const PixelShare corner = pixelShare(start, 0, 0, kCornerRight, kCornerBottom);
    EXPECT_GT(corner.lit, 0.5);
    EXPECT_GT(corner.coloured, 0.5);
    std::this_thread::sleep_for(std::chrono::duration<double>(kStillSeconds));
    EXPECT_EQ(differingPixels(start, lintor.screenshot()), 0);

    // Once running, the sheet falls: the corner in view moves within a few frames.
    lintor.key("p");
    waitForPicture(
        lintor, [&](const Screenshot& s) { return differingPixels(start, s) > kMovedPixels; },
        "the sheet to move", &found);
    EXPECT_TRUE(found) << lintor.report();

    lintor.key("c");
    ASSERT_TRUE(lintor.waitForFile(folder / frameName(3), kActSeconds));
    for (int i = 0; i < 3; ++i) {
        const std::string name = folder / frameName(i);
        Bilde frame = lesJpeg(name.c_str());
        EXPECT_EQ(frame.width, kWindow) << name;
        EXPECT_EQ(frame.height, kWindow) << name;
        EXPECT_EQ(frame.components, 3) << name;
        std::free(frame.data);
    }
    EXPECT_FALSE(fs::exists(leftovers.dead)) << "a killed capture's temporary is removed";
    EXPECT_TRUE(fs::exists(leftovers.live)) << "a running capture's temporary stays";

    // R: the start shape again, still; capturing goes on without the overlay, so the whole
    // picture outside the overlay box is the start picture, and so are the frames written
    // after it is seen (the highest frame then may still be being written, or be older).
    lintor.key("r");
    const Screenshot reset = waitForPicture(
        lintor,
        [&](const Screenshot& s) {
            return differingPixels(start, s) == 0 && overlayTextLines(s) == 0;
        },
        "the start picture without the overlay", &found);
    ASSERT_TRUE(found) << lintor.report();
    const int seen = highestFrame(folder.path());
    ASSERT_TRUE(lintor.waitForFile(folder / frameName(seen + 3), kActSeconds));
    const std::string lastFrame = folder / frameName(seen + 2);
    EXPECT_EQ(readFile(lastFrame), readFile(folder / frameName(seen + 1)));
    Bilde frame = lesJpeg(lastFrame.c_str());
    ASSERT_NE(frame.data, nullptr);
    const double upright = frameDifference(frame, reset, false);
    const double flipped = frameDifference(frame, reset, true);
    std::free(frame.data);
    EXPECT_LT(upright, 3.0);
    EXPECT_GT(flipped, 3.0 * upright + 2.0);
    EXPECT_TRUE(lintor.alive()) << lintor.report();
}

TEST(LintorWindowTest, RunsOnWithoutClothImageAndWithAHostileLogo) {
    ScratchFolder folder;
    // An RLE logo whose first run packet claims 128 pixels of a 2 x 1 image.
    folder.write("logo.tga", std::vector<unsigned char>{0, 0, 10, 0, 0, 0,  0, 0,    0, 0, 0,
                                                        0, 2, 0,  1, 0, 24, 0, 0xFF, 1, 2, 3});
    Program lintor(LINTOR_PROGRAM, folder.path());
    ASSERT_TRUE(lintor.waitForWindow(kTitle));
    // The corner of the flat sheet in view is lit as before, but grey: no image on it.
    testing::AssertionResult found = testing::AssertionSuccess();
    const Screenshot shot = waitForPicture(
        lintor,
        [](const Screenshot& s) {
            return pixelShare(s, 0, 0, kCornerRight, kCornerBottom).lit > 0.5;
        },
        "the lit corner of the sheet", &found);
    ASSERT_TRUE(found) << lintor.report();
    EXPECT_LT(pixelShare(shot, 0, 0, kCornerRight, kCornerBottom).coloured, 0.01);
    lintor.requestClose();
    EXPECT_TRUE(lintor.waitForExit(0));
    EXPECT_EQ(lintor.standardError(),
              "logo.tga: the pixel data is cut short or malformed\n"
              "can't open teksturer/img062.jpg\n"
              "teksturer/img062.jpg: No such file or directory\n")
        << lintor.report();
    EXPECT_NE(lintor.standardOutput().find("\nUnable to load TGA File!\n"), std::string::npos)
        << lintor.report();
}

// --pause-at: two runs paused at the same step show the same sheet, however fast each ran (the
// overlay, with its frame rate, aside), and a sheet seen to diverge first pauses at that step.
TEST(LintorWindowTest, PausesAtTheStepGivenWithTheSamePictureEachRun) {
    Screenshot paused[2];
    for (Screenshot& shot : paused) {
        ScratchFolder folder;
        fs::copy(LINTOR_DATA, folder.path(), fs::copy_options::recursive);
        ProgramOptions options;
        options.arguments = {"--pause-at", "40"};
        Program lintor(LINTOR_PROGRAM, folder.path(), options);
        ASSERT_TRUE(lintor.waitForWindow(kTitle));
        lintor.key("p");
        ASSERT_TRUE(lintor.waitForLines("Pauset etter steg 40", 1, kActSeconds)) << lintor.report();
        testing::AssertionResult found = testing::AssertionSuccess();
        Screenshot previous;
        shot = waitForPicture(
            lintor,
            [&](const Screenshot& s) {
                const bool settled = previous.width == kWindow && previous.height == kWindow &&
                                     differingPixels(previous, s) == 0;
                previous = s;
                return settled;
            },
            "a picture that repeats", &found);
        ASSERT_TRUE(found) << lintor.report();
    }
    EXPECT_EQ(differingPixels(paused[0], paused[1]), 0);

    ScratchFolder folder;
    fs::copy(LINTOR_DATA, folder.path(), fs::copy_options::recursive);
    ProgramOptions options;
    options.arguments = {"--press", "A", "--sweeps", "9", "--pause-at", "3000"};
    Program lintor(LINTOR_PROGRAM, folder.path(), options);
    ASSERT_TRUE(lintor.waitForWindow(kTitle));
    lintor.key("p");
    ASSERT_TRUE(lintor.waitForLines("Pauset etter steg ", 1, kActSeconds)) << lintor.report();
    const std::string said = lintor.standardOutput();
    const size_t diverged = said.find("Duken divergerte i steg ");
    ASSERT_NE(diverged, std::string::npos) << said;
    EXPECT_LT(diverged, said.find("Pauset etter steg ")) << said;
}

// The two ways a user ends the program: "Exit" in the menu, and closing the window.
struct Ending {
    const char* name;
    void (*act)(Program&);
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Ending& c, std::ostream* out) {
    *out << c.name;
}

class LintorEndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(LintorEndingTest, EndsWithStatusZero) {
    ScratchFolder folder;
    fs::copy(LINTOR_DATA, folder.path(), fs::copy_options::recursive);
    Program lintor(LINTOR_PROGRAM, folder.path());
    ASSERT_TRUE(lintor.waitForWindow(kTitle));
    GetParam().act(lintor);
    EXPECT_TRUE(lintor.waitForExit(0));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LintorEndingTest,
    ::testing::Values(Ending{"MenuExit",
                             [](Program& lintor) {
                                 // The menu opens at the pointer on the middle button, as a
                                 // second window; "Exit" is its second entry.
                                 lintor.xdotool("mousemove --window %w 500 500 mousedown 2");
                                 ASSERT_TRUE(lintor.waitForMappedWindows(2, kActSeconds));
                                 lintor.xdotool("mousemove --window %w 505 532 mouseup 2");
                             }},
                      Ending{"WindowClose", [](Program& lintor) { lintor.requestClose(); }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
