// The vevra program as a user starts it: from a folder without program files. It must build
// every program from the shipped folder, run its frame loop, and end with status 0 on Escape
// and on the window's close button, leaving no key held down on the display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

constexpr const char* kTitle = "Simple Floating Point Texture";
constexpr const char* kRate = "Current Frames Per Second: ";
constexpr const char* kStepDone = "Skriver teksturer";
// The program table of the simulator has 21 program pairs.
constexpr int kPrograms = 21;

// Starts vevra and waits until its frame loop runs: the window is mapped and a rate line,
// printed once a second by the loop, is out.
void startAndRunFrames(Program& vevra) {
    ASSERT_TRUE(vevra.waitForWindow(kTitle));
    ASSERT_TRUE(vevra.waitForLines(kRate, 1, kStartSeconds));
}

// One press of P runs one step at the next frame, which ends with the dump; the request is
// then cleared, so later frames run no further step.
TEST(VevraShell, BuildsEveryProgramFromTheShippedFolderStepsOncePerPressAndQuitsOnEscape) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "ut-filer");
    // The temporary a run killed mid-dump left behind, and one of a run still dumping.
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    const std::string deadLeftover =
        folder.write("ut-filer/A.txt." + std::to_string(child) + ".tmp", "cut");
    const std::string liveLeftover =
        folder.write("ut-filer/A.txt." + std::to_string(getpid()) + ".tmp", "being written");
    Program vevra(VEVRA_PROGRAM, folder.path());
    startAndRunFrames(vevra);

    vevra.key("p");
    ASSERT_TRUE(vevra.waitForLines(kStepDone, 1, kActSeconds));
    // Frames go on for more than a second after the step.
    const int rates = countLinesStartingWith(vevra.standardOutput(), kRate);
    EXPECT_TRUE(vevra.waitForLines(kRate, rates + 2, kActSeconds));
    vevra.key("Escape");

    EXPECT_TRUE(vevra.waitForExit(0));
    const std::string out = vevra.standardOutput();
    EXPECT_EQ(countLinesStartingWith(out, kStepDone), 1) << "one step per press of P\n"
                                                         << vevra.report();
    EXPECT_EQ(countLinesStartingWith(folder.read("ut-filer/F.txt"), "0("), 10)
        << "a dump of the 10 x 10 forces";
    EXPECT_FALSE(std::filesystem::exists(deadLeftover)) << "a killed run's temporary is removed";
    EXPECT_TRUE(std::filesystem::exists(liveLeftover)) << "a running one's temporary stays";
    EXPECT_EQ(countLinesStartingWith(out, "Skal lage CGStruct("), kPrograms) << vevra.report();
    const std::string both = out + vevra.standardError();
    EXPECT_EQ(both.find("Klarte ikke"), std::string::npos) << vevra.report();
    EXPECT_EQ(both.find("GL-error"), std::string::npos) << vevra.report();
}

struct NoDumpFolderCase {
    const char* label;
    void (*make)(const ScratchFolder& folder);  // what stands where ut-filer/ should be
    const char* line;
};

const NoDumpFolderCase kNoDumpFolders[] = {
    {"Missing", [](const ScratchFolder&) {},
     "Kan ikke skrive i ut-filer/ (No such file or directory); tekstdumpene hoppes over\n"},
    {"AFile", [](const ScratchFolder& folder) { folder.write("ut-filer", "not a folder"); },
     "Kan ikke skrive i ut-filer/ (Not a directory); tekstdumpene hoppes over\n"},
};

void PrintTo(const NoDumpFolderCase& c, std::ostream* out) {
    *out << c.label;
}

class VevraNoDumpFolder : public testing::TestWithParam<NoDumpFolderCase> {};

// Without a dump folder one line at start says so, before anything else; the steps go on,
// each with its line, and nothing more is said about the dumps.
TEST_P(VevraNoDumpFolder, IsSaidOnceAtStartAndTheStepsGoOn) {
    const NoDumpFolderCase& c = GetParam();
    ScratchFolder folder;
    c.make(folder);
    Program vevra(VEVRA_PROGRAM, folder.path());
    startAndRunFrames(vevra);
    for (int step = 1; step <= 3; ++step) {
        vevra.key("p");
        ASSERT_TRUE(vevra.waitForLines(kStepDone, step, kActSeconds));
    }
    vevra.key("Escape");
    EXPECT_TRUE(vevra.waitForExit(0));

    const std::string out = vevra.standardOutput();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.line) << vevra.report();
    EXPECT_EQ(countLinesStartingWith(out, "Kan ikke skrive"), 1) << vevra.report();
    EXPECT_EQ(countLinesStartingWith(out, kStepDone), 3) << vevra.report();
    EXPECT_EQ(out.find("Klarte ikke"), std::string::npos) << vevra.report();
    EXPECT_EQ(vevra.standardError(), "") << vevra.report();
}

INSTANTIATE_TEST_SUITE_P(Cases, VevraNoDumpFolder, testing::ValuesIn(kNoDumpFolders),
                         [](const auto& info) { return std::string(info.param.label); });

struct EndingCase {
    const char* label;
    void (*end)(Program& vevra);
    int status;
    bool reportsLostDisplay;
};

const EndingCase kEndings[] = {
    {"CloseButton", [](Program& vevra) { vevra.requestClose(); }, 0, false},
    // With the focus on the window, a key sent through the server's keyboard would be pressed
    // there and stay down: vevra closes on the press, before the release reaches its window.
    {"EscapeWithTheFocus",
     [](Program& vevra) {
         vevra.xdotool("windowfocus --sync %w");
         vevra.key("Escape");
     },
     0, false},
    // The server closes vevra's connection, as when the server itself goes away.
    {"DisplayLost", [](Program& vevra) { vevra.xdotool("windowkill %w"); }, 1, true},
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.label;
}

class VevraEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(VevraEnding, EndsOnceWithItsStatus) {
    const EndingCase& c = GetParam();
    ScratchFolder folder;
    Program vevra(VEVRA_PROGRAM, folder.path());
    startAndRunFrames(vevra);

    c.end(vevra);

    EXPECT_TRUE(vevra.waitForExit(c.status));
    const bool reported =
        vevra.standardError().find("Mistet forbindelsen til X-tjeneren") != std::string::npos;
    EXPECT_EQ(reported, c.reportsLostDisplay) << vevra.report();
    EXPECT_EQ(keysHeldDown(), std::vector<int>{}) << "the next program would find them held";
}

INSTANTIATE_TEST_SUITE_P(Cases, VevraEnding, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
