// lintor started as a user starts it, with bad files around it: every case gives its message
// and the program runs on, draws, takes keys and ends cleanly (status 0, which in the
// sanitizer build also means no memory error and no leak) when its window is closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "lintor/physics/mat3.h"
#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "Lintor CPU";
constexpr const char* kCloth = "teksturer/img062.jpg";
constexpr const char* kLogo = "logo.tga";
constexpr const char* kTgaRejected = "\nUnable to load TGA File!\n";

std::string shipped(const char* name) {
    return readFile(std::string(LINTOR_DATA) + "/" + name);
}

// A 2 x 2 RLE file whose one run packet claims 128 pixels: the reader must not write past
// the four it allocated.
std::string overrunningRleTga() {
    std::string bytes(18, '\0');
    bytes[2] = 10;   // run-length-encoded true colour
    bytes[12] = 2;   // width
    bytes[14] = 2;   // height
    bytes[16] = 24;  // bits per pixel
    bytes += "\xff\x01\x02\x03";
    return bytes;
}

// Takes lintor through start-up, stepping and a close, and checks that it kept going all
// along: a step is seen as the first frame file written while it runs, since nothing else
// that lintor does shows outside.
void runAndClose(Program& lintor, const ScratchFolder& folder) {
    ASSERT_TRUE(lintor.waitForWindow(kTitle));
    lintor.key("p");
    lintor.key("c");
    ASSERT_TRUE(lintor.waitForFile(folder / "frame_1.jpeg", kActSeconds));
    lintor.requestClose();
    EXPECT_TRUE(lintor.waitForExit(0));
    EXPECT_FALSE(hasSanitizerReport(lintor.standardError())) << lintor.report();
}

struct ImageCase {
    const char* name;
    // Content of the cloth image and the logo; null: the file is missing.
    std::string (*cloth)();
    std::string (*logo)();
    const char* clothMessage;  // on standard error
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}

const ImageCase kImageCases[] = {
    {"Missing", nullptr, nullptr, "can't open teksturer/img062.jpg\n"},
    {"Empty", [] { return std::string(); }, [] { return std::string(); }, "Empty input file"},
    {"Truncated", [] { return shipped(kCloth).substr(0, 4000); },
     [] { return shipped(kLogo).substr(0, 400); }, "Premature end of JPEG file"},
    {"Corrupt", [] { return shipped(kLogo); }, overrunningRleTga, "Not a JPEG file"},
    // 150 bytes whose header claims 65296 x 32977 pixels: refused before anything is allocated.
    {"Oversized", [] { return readFile(std::string(JPEG_SEEDS) + "/oversized_header.jpg"); },
     [] { return std::string(18, '\xff'); }, "is too large: 65296 x 32977 pixels"},
};

class LintorImageFiles : public testing::TestWithParam<ImageCase> {};

TEST_P(LintorImageFiles, AreReportedAndTheProgramRunsOn) {
    const ImageCase& c = GetParam();
    ScratchFolder folder;
    fs::create_directory(folder / "teksturer");
    if (c.cloth != nullptr) {
        writeFile(folder / kCloth, c.cloth());
    }
    if (c.logo != nullptr) {
        writeFile(folder / kLogo, c.logo());
    }
    Program lintor(LINTOR_PROGRAM, folder.path());
    runAndClose(lintor, folder);
    EXPECT_NE(lintor.standardError().find(c.clothMessage), std::string::npos) << lintor.report();
    EXPECT_NE(lintor.standardOutput().find(kTgaRejected), std::string::npos) << lintor.report();
}

INSTANTIATE_TEST_SUITE_P(Cases, LintorImageFiles, testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames 0 and 1 cannot be created (a folder stands where each file would go): both are
// reported, skipped, and the capture goes on with frame 2 and later.
TEST(LintorCapture, FramesThatCannotBeWrittenAreReportedAndSkipped) {
    ScratchFolder folder;
    fs::create_directory(folder / "teksturer");
    writeFile(folder / kCloth, shipped(kCloth));
    writeFile(folder / kLogo, shipped(kLogo));
    fs::create_directory(folder / "frame_0.jpeg");
    fs::create_directory(folder / "frame_1.jpeg");

    Program lintor(LINTOR_PROGRAM, folder.path());
    ASSERT_TRUE(lintor.waitForWindow(kTitle));
    lintor.key("c");
    ASSERT_TRUE(lintor.waitForFile(folder / "frame_3.jpeg", kActSeconds));
    lintor.requestClose();
    EXPECT_TRUE(lintor.waitForExit(0));

    const std::string errors = lintor.standardError();
    EXPECT_NE(errors.find("can't open frame_0.jpeg\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("can't open frame_1.jpeg\n"), std::string::npos) << errors;
    EXPECT_FALSE(hasSanitizerReport(errors)) << errors;
    EXPECT_TRUE(fs::is_regular_file(folder / "frame_2.jpeg"));
    EXPECT_TRUE(fs::is_regular_file(folder / "frame_3.jpeg"));
}

// True while the process is blocked in a read of its standard input, as the kernel reports
// the system call a process waits in and its first argument.
bool blockedReadingInput(pid_t process) {
    std::istringstream call(readFile("/proc/" + std::to_string(process) + "/syscall"));
    long number = -1;
    std::string fd;
    call >> number >> fd;
    return number == SYS_read && fd == "0x0";
}

// The zero-pivot diagnostic of the 3x3 inversion waits for one character. Here it waits on a
// pipe: it must block reading it while the pipe is open and go on, with its message shown, as
// soon as the other end is closed.
TEST(LintorStandardInput, ADiagnosticWaitingForACharacterGoesOnWhenItIsClosed) {
    ScratchFolder folder;
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open((folder / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(input[0], 0);
        dup2(out, 1);
        close(input[1]);
        invertMat3(Mat3{});
        _exit(0);
    }
    close(input[0]);
    int status = -1;
    const auto ended = [&] { return waitpid(child, &status, WNOHANG) == child; };
    EXPECT_TRUE(waitUntil([&] { return blockedReadingInput(child) || ended(); }, kActSeconds,
                          "the diagnostic to read its input"));
    EXPECT_EQ(status, -1) << "the diagnostic ended without waiting for its input";
    close(input[1]);
    const bool endedInTime = status != -1 || waitUntil(ended, kEndSeconds, "the diagnostic's end");
    if (!endedInTime) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(endedInTime && WIFEXITED(status)) << "still waiting after its input was closed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(readFile(folder / "out.txt").find("Det ble en 0\n"), std::string::npos);
}

}  // namespace
