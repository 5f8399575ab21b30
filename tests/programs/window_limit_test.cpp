// Both programs' windows resized by another client past the largest side the renderer can
// draw: the window is sized back within it, the program says so on standard error and runs
// on. A side at the limit is kept without a word. (Resized to 32767 x 32767, the frame image
// passed 4 GiB and xcb aborted the program; the cases here stay small, as each program draws
// every frame at the window's size.)
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

struct ResizeCase {
    const char* name;
    const char* program;
    const char* title;
    int width;  // pixels, asked for by the other client
    int height;
    int keptWidth;  // pixels, what the window must become
    int keptHeight;
};

void PrintTo(const ResizeCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kLintorTitle = "Lintor CPU";
constexpr const char* kVevraTitle = "Simple Floating Point Texture";

const ResizeCase kResizes[] = {
    {"LintorTooWide", LINTOR_PROGRAM, kLintorTitle, 32767, 64, 16384, 64},
    {"LintorTooHigh", LINTOR_PROGRAM, kLintorTitle, 64, 32767, 64, 16384},
    {"VevraTooWide", VEVRA_PROGRAM, kVevraTitle, 32767, 64, 16384, 64},
    {"VevraAtTheLimit", VEVRA_PROGRAM, kVevraTitle, 16384, 64, 16384, 64},
};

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
    ScratchFolder folder;
    Program program(c.program, folder.path());
    ASSERT_TRUE(program.waitForWindow(c.title));

    program.xdotool("windowsize %w " + std::to_string(c.width) + " " + std::to_string(c.height));

    const std::string kept = std::to_string(c.keptWidth) + "x" + std::to_string(c.keptHeight);
    EXPECT_TRUE(waitUntil([&] { return windowSize(c.title) == kept; }, kActSeconds,
                          "the window to be " + kept))
        << windowSize(c.title) << "\n"
        << program.report();
    const std::string report =
        "Vinduet ble " + std::to_string(c.width) + " x " + std::to_string(c.height) +
        " piksler, st\xf8rre enn 16384 p\xe5 en side; gj\xf8r det " + std::to_string(c.keptWidth) +
        " x " + std::to_string(c.keptHeight) + "\n";
    const bool resized = c.width != c.keptWidth || c.height != c.keptHeight;
    EXPECT_EQ(program.standardError().find(report) != std::string::npos, resized)
        << program.report();
    EXPECT_TRUE(program.alive()) << program.report();
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPastTheLimit, testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
