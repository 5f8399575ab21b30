// Both programs' windows resized by another client past the screen: the window is sized back
// within the screen, the program says so on standard error and runs on. A side as large as the
// screen's is kept without a word. (Resized to 32767 x 32767, the frame image passed 4 GiB and
// xcb aborted the program.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

// A side of the resize that stands for the screen's own.
constexpr int kScreenSide = -1;

struct ResizeCase {
    const char* name;
    const char* program;
    const char* title;
    int width;  // pixels, asked for by the other client, or kScreenSide
    int height;
};

void PrintTo(const ResizeCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kLintorTitle = "Lintor CPU";
constexpr const char* kVevraTitle = "Simple Floating Point Texture";

const ResizeCase kResizes[] = {
    {"LintorTooWide", LINTOR_PROGRAM, kLintorTitle, 32767, 64},
    {"LintorTooHigh", LINTOR_PROGRAM, kLintorTitle, 64, 32767},
    {"LintorTooWideAndHigh", LINTOR_PROGRAM, kLintorTitle, 32767, 32767},
    {"VevraTooWide", VEVRA_PROGRAM, kVevraTitle, 32767, 64},
    {"VevraTooWideAndHigh", VEVRA_PROGRAM, kVevraTitle, 32767, 32767},
    {"VevraAsLargeAsTheScreen", VEVRA_PROGRAM, kVevraTitle, kScreenSide, kScreenSide},
};

// The display's size, "WIDTH HEIGHT"; "" when it cannot be asked.
std::string screenSize() {
    std::FILE* pipe = popen("timeout 20 xdotool getdisplaygeometry 2>/dev/null", "r");
    if (pipe == nullptr) {
        return "";
    }
    char line[64] = "";
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return read ? line : "";
}

// The window's size as the X server has it, "WIDTHxHEIGHT"; "" when it cannot be asked.
std::string windowSize(const std::string& title) {
    const std::string command =
        "timeout 20 xdotool search --name '^" + title + "$' getwindowgeometry --shell 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    int width = 0;
    int height = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::sscanf(line, "WIDTH=%d", &width);
        std::sscanf(line, "HEIGHT=%d", &height);
    }
    pclose(pipe);
    return std::to_string(width) + "x" + std::to_string(height);
}

class WindowPastTheLimit : public testing::TestWithParam<ResizeCase> {};

TEST_P(WindowPastTheLimit, IsSizedBackAndTheProgramRunsOn) {
    const ResizeCase& c = GetParam();
    int screenWidth = 0;
    int screenHeight = 0;
    ASSERT_EQ(std::sscanf(screenSize().c_str(), "%d %d", &screenWidth, &screenHeight), 2);
    const int width = c.width == kScreenSide ? screenWidth : c.width;
    const int height = c.height == kScreenSide ? screenHeight : c.height;
    const int keptWidth = std::min(width, screenWidth);
    const int keptHeight = std::min(height, screenHeight);
    ScratchFolder folder;
    Program program(c.program, folder.path());
    ASSERT_TRUE(program.waitForWindow(c.title));

    program.xdotool("windowsize %w " + std::to_string(width) + " " + std::to_string(height));

    const std::string kept = std::to_string(keptWidth) + "x" + std::to_string(keptHeight);
    EXPECT_TRUE(waitUntil([&] { return windowSize(c.title) == kept; }, kActSeconds,
                          "the window to be " + kept))
        << windowSize(c.title) << "\n"
        << program.report();
    const std::string report = "Vinduet ble " + std::to_string(width) + " x " +
                               std::to_string(height) + " piksler, st\xf8rre enn " +
                               std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
                               "; gj\xf8r det " + std::to_string(keptWidth) + " x " +
                               std::to_string(keptHeight) + "\n";
    const bool resized = width != keptWidth || height != keptHeight;
    EXPECT_EQ(program.standardError().find(report) != std::string::npos, resized)
        << program.report();
    EXPECT_TRUE(program.alive()) << program.report();
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPastTheLimit, testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
