// Both programs started without their standard streams (all three, or output and errors
// only): each must keep its X connection off descriptors 0 to 2. Otherwise a diagnostic that
// waits for a character would read X events from the connection, and a progress line would be
// written into it, after which vevra neither steps nor ends. Each program must still act on a
// key (lintor captures a frame, vevra steps and dumps) and end with status 0. And with output
// redirected to a file, each line is there as soon as it is printed, so a run that a signal
// ends keeps what it said.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace fs = std::filesystem;

namespace {

struct ProgramCase {
    const char* name;
    const char* program;
    const char* title;
    const char* folderNeeded;  // made in the working folder first; null: none
    const char* key;           // the key that makes the program write `written`
    const char* written;
    bool endsOnEscape;  // otherwise on the close request
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

const ProgramCase kPrograms[] = {
    {"Lintor", LINTOR_PROGRAM, "Lintor CPU", nullptr, "c", "frame_1.jpeg", false},
    {"Vevra", VEVRA_PROGRAM, "Simple Floating Point Texture", "ut-filer", "p", "ut-filer/Vel.txt",
     true},
};

class ClosedStreams
    : public testing::TestWithParam<std::tuple<ProgramCase, ProgramOptions::Streams>> {};

TEST_P(ClosedStreams, StayOffTheConnectionAndTheProgramRunsOn) {
    const auto& [c, streams] = GetParam();
    ScratchFolder folder;
    if (c.folderNeeded != nullptr) {
        fs::create_directory(folder / c.folderNeeded);
    }
    ProgramOptions options;
    options.streams = streams;
    Program program(c.program, folder.path(), options);
    ASSERT_TRUE(program.waitForWindow(c.title));
    for (int fd = 0; fd <= 2; ++fd) {
        const std::string target = program.descriptorTarget(fd);
        EXPECT_EQ(target.find("socket:"), std::string::npos)
            << "descriptor " << fd << " is " << target;
    }
    program.key(c.key);
    EXPECT_TRUE(program.waitForFile(folder / c.written, kActSeconds));
    if (c.endsOnEscape) {
        program.key("Escape");
    } else {
        program.requestClose();
    }
    EXPECT_TRUE(program.waitForExit(0));
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedStreams,
                         testing::Combine(testing::ValuesIn(kPrograms),
                                          testing::Values(ProgramOptions::kAllClosed,
                                                          ProgramOptions::kOutputClosed)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == ProgramOptions::kAllClosed
                                         ? "AllClosed"
                                         : "OutputClosed");
                         });

}  // namespace

// The first lines are far shorter than a block of a fully buffered stream: they reach the file
// while the program runs only because its standard output is line-buffered.
TEST(RedirectedOutput, HoldsEachLineAsItIsPrinted) {
    const struct {
        const char* program;
        const char* title;
        const char* line;
    } cases[] = {{LINTOR_PROGRAM, "Lintor CPU", "Er kommet til 4"},
                 {VEVRA_PROGRAM, "Simple Floating Point Texture", "Skal lage CGStruct("}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        Program program(c.program, folder.path());
        ASSERT_TRUE(program.waitForWindow(c.title));
        EXPECT_TRUE(program.waitForLines(c.line, 1, kActSeconds));
    }
}
