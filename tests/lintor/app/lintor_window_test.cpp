// The program end to end in a window of the running X server, driven like a user would with
// xdotool: the start picture, motion after P, numbered upright frames after C, the start shape
// again after R, a run without the cloth image and with a hostile logo, and the two ways to end.
// The picture checks are pixel statistics that hold for any reasonable rendering of the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lintor/app/bilde.h"
#include "scratch_folder.h"
#include "window_driver.h"

namespace fs = std::filesystem;

namespace {

constexpr int WINDOW = 1024;  // pixels along each side of the program's window
// The overlay's texts lie inside this box (pixels from the top-left corner).
constexpr int OVERLAY_LEFT = 40, OVERLAY_RIGHT = 700, OVERLAY_TOP = 30, OVERLAY_BOTTOM = 215;

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool inOverlay(int x, int y) {
    return x >= OVERLAY_LEFT && x < OVERLAY_RIGHT && y >= OVERLAY_TOP && y < OVERLAY_BOTTOM;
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
    for (int y = 0; y < WINDOW; ++y) {
        for (int x = 0; x < WINDOW; ++x) {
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
    for (int y = OVERLAY_TOP; y < OVERLAY_BOTTOM; ++y) {
        bool white = false;
        for (int x = OVERLAY_LEFT; x < OVERLAY_RIGHT && !white; ++x) {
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
    for (int y = 0; y < WINDOW; ++y) {
        const int row = flipped ? WINDOW - 1 - y : y;
        for (int x = 0; x < WINDOW; ++x) {
            if (isBlack(shot.at(x, y)) && isBlack(shot.at(x, WINDOW - 1 - y))) {
                continue;
            }
            const unsigned char* f = frame.data + (size_t(row) * WINDOW + x) * 3;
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

bool waitForFile(const fs::path& file, double seconds) {
    for (double waited = 0.0; waited < seconds; waited += 0.05) {
        if (fs::exists(file)) {
            return true;
        }
        pause(0.05);
    }
    return false;
}

// Screenshots until one satisfies `wanted` or `seconds` have passed; returns the last one.
template <typename Wanted>
Screenshot waitForPicture(LintorWindow& lintor, Wanted wanted, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Screenshot shot = lintor.screenshot();
    while (!wanted(shot) && std::chrono::steady_clock::now() < end) {
        pause(0.1);
        shot = lintor.screenshot();
    }
    return shot;
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LintorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X server (DISPLAY)";
        }
    }
    ScratchFolder folder;
};

TEST_F(LintorWindowTest, ShowsMovesCapturesAndResets) {
    fs::copy(LINTOR_DATA, folder.path(), fs::copy_options::recursive);
    LintorWindow lintor(folder.path().string());
    ASSERT_TRUE(lintor.found());

    // Paused at start: the textured corner of the flat sheet in view, the overlay's six lines
    // (the frame rate appears after the first second), and nothing moves.
    pause(1.2);
    const Screenshot start = lintor.screenshot();
    ASSERT_EQ(start.width, WINDOW);
    ASSERT_EQ(start.height, WINDOW);
    EXPECT_EQ(overlayTextLines(start), 6);
    const PixelShare corner = pixelShare(start, 0, 0, 300, 28);
    EXPECT_GT(corner.lit, 0.5);
    EXPECT_GT(corner.coloured, 0.5);
    pause(0.3);
    EXPECT_EQ(differingPixels(start, lintor.screenshot()), 0);

    // Once running, the sheet falls: the corner in view moves within a few frames.
    lintor.key("p");
    constexpr int moved = 1000;  // pixels
    const Screenshot falling = waitForPicture(
        lintor, [&](const Screenshot& s) { return differingPixels(start, s) > moved; }, 8.0);
    EXPECT_GT(differingPixels(start, falling), moved);

    lintor.key("c");
    ASSERT_TRUE(waitForFile(folder.path() / "frame_3.jpeg", 15.0));
    for (int i = 0; i < 3; ++i) {
        const std::string name =
            (folder.path() / ("frame_" + std::to_string(i) + ".jpeg")).string();
        Bilde frame = lesJpeg(name.c_str());
        EXPECT_EQ(frame.width, WINDOW) << name;
        EXPECT_EQ(frame.height, WINDOW) << name;
        EXPECT_EQ(frame.components, 3) << name;
        std::free(frame.data);
    }

    // R: the start shape again, still; capturing goes on without the overlay, so the whole
    // picture outside the overlay box is the start picture, and so are the frames written now.
    lintor.key("r");
    pause(0.5);
    const Screenshot reset = lintor.screenshot();
    EXPECT_EQ(differingPixels(start, reset), 0);
    EXPECT_EQ(overlayTextLines(reset), 0);
    const int last = highestFrame(folder.path()) - 1;  // the highest may still be written
    ASSERT_GT(last, 4);
    const fs::path lastFrame = folder.path() / ("frame_" + std::to_string(last) + ".jpeg");
    const fs::path before = folder.path() / ("frame_" + std::to_string(last - 1) + ".jpeg");
    EXPECT_EQ(fileBytes(lastFrame), fileBytes(before));
    Bilde frame = lesJpeg(lastFrame.string().c_str());
    ASSERT_NE(frame.data, nullptr);
    const double upright = frameDifference(frame, reset, false);
    const double flipped = frameDifference(frame, reset, true);
    std::free(frame.data);
    EXPECT_LT(upright, 3.0);
    EXPECT_GT(flipped, 3.0 * upright + 2.0);
    EXPECT_TRUE(lintor.alive());
}

TEST_F(LintorWindowTest, RunsOnWithoutClothImageAndWithAHostileLogo) {
    // An RLE logo whose first run packet claims 128 pixels of a 2 x 1 image.
    folder.write("logo.tga",
                 {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0xFF, 1, 2, 3});
    LintorWindow lintor(folder.path().string());
    ASSERT_TRUE(lintor.found());
    // The corner of the flat sheet in view is lit as before, but grey: no image on it.
    const Screenshot shot = waitForPicture(
        lintor,
        [](const Screenshot& s) {
            return s.width == WINDOW && pixelShare(s, 0, 0, 300, 28).lit > 0.5;
        },
        8.0);
    ASSERT_EQ(shot.width, WINDOW);
    const PixelShare corner = pixelShare(shot, 0, 0, 300, 28);
    EXPECT_GT(corner.lit, 0.5);
    EXPECT_LT(corner.coloured, 0.01);
    EXPECT_TRUE(lintor.alive());
    EXPECT_EQ(lintor.standardError(), "can't open teksturer/img062.jpg\n");
    EXPECT_NE(lintor.standardOutput().find("\nUnable to load TGA File!\n"), std::string::npos);
}

// The two ways a user ends the program: "Exit" in the menu, and closing the window.
struct Ending {
    const char* name;
    void (*act)(LintorWindow&);
};

class LintorEndingTest : public LintorWindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(LintorEndingTest, EndsWithStatusZero) {
    fs::copy(LINTOR_DATA, folder.path(), fs::copy_options::recursive);
    LintorWindow lintor(folder.path().string());
    ASSERT_TRUE(lintor.found());
    pause(0.3);
    GetParam().act(lintor);
    EXPECT_EQ(lintor.exitStatus(5.0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LintorEndingTest,
    ::testing::Values(Ending{"MenuExit",
                             [](LintorWindow& lintor) {
                                 // The menu opens at the pointer on the middle button;
                                 // "Exit" is its second entry.
                                 lintor.xdotool("mousemove --window %w 500 500 mousedown 2");
                                 pause(0.3);
                                 lintor.xdotool("mousemove --window %w 505 532");
                                 pause(0.2);
                                 lintor.xdotool("mouseup 2");
                             }},
                      Ending{"WindowClose", [](LintorWindow& lintor) { lintor.requestClose(); }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
