// lintor started as a user starts it, with bad files around it: every case gives its message
// and the program runs on, draws, takes keys and ends cleanly (status 0, which in the
// sanitizer build also means no memory error and no leak) when its window is closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "lintor/physics/mat3.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* TITLE = "Lintor CPU";
constexpr double START_SECONDS = 30;  // the sanitizer build starts slowly
constexpr double END_SECONDS = 30;
constexpr const char* CLOTH = "teksturer/img062.jpg";
constexpr const char* LOGO = "logo.tga";
constexpr const char* TGA_REJECTED = "\nUnable to load TGA File!\n";

std::string shipped(const char* name) {
    return readFile(std::string(LINTOR_DATA) + "/" + name);
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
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

// Runs lintor in `folder` through start-up, a few seconds of stepping and a close, and checks
// that it kept going all along.
void runAndClose(ProgramRun& lintor) {
    ASSERT_TRUE(lintor.findWindow(TITLE, START_SECONDS)) << lintor.standardError();
    lintor.key("p");
    pause(1.0);
    ASSERT_TRUE(lintor.alive()) << lintor.standardError();
    lintor.requestClose();
    EXPECT_EQ(lintor.exitStatus(END_SECONDS), 0) << lintor.standardError();
    EXPECT_FALSE(hasSanitizerReport(lintor.standardError())) << lintor.standardError();
}

struct ImageCase {
    const char* name;
    // Content of the cloth image and the logo; null: the file is missing.
    std::string (*cloth)();
    std::string (*logo)();
    const char* clothMessage;  // on standard error
};

const ImageCase IMAGE_CASES[] = {
    {"Missing", nullptr, nullptr, "can't open teksturer/img062.jpg\n"},
    {"Empty", [] { return std::string(); }, [] { return std::string(); }, "Empty input file"},
    {"Truncated", [] { return shipped("teksturer/img062.jpg").substr(0, 4000); },
     [] { return shipped(LOGO).substr(0, 400); }, "Premature end of JPEG file"},
    {"Corrupt", [] { return shipped(LOGO); }, overrunningRleTga, "Not a JPEG file"},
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
        writeFile(folder / CLOTH, c.cloth());
    }
    if (c.logo != nullptr) {
        writeFile(folder / LOGO, c.logo());
    }
    ProgramRun lintor(LINTOR_PROGRAM, folder.path(), {});
    runAndClose(lintor);
    EXPECT_NE(lintor.standardError().find(c.clothMessage), std::string::npos)
        << lintor.standardError();
    EXPECT_NE(lintor.standardOutput().find(TGA_REJECTED), std::string::npos)
        << lintor.standardOutput();
}

INSTANTIATE_TEST_SUITE_P(Cases, LintorImageFiles, testing::ValuesIn(IMAGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames 0 and 1 cannot be created (a folder stands where each file would go): both are
// reported, skipped, and the capture goes on with frame 2 and later.
TEST(LintorCapture, FramesThatCannotBeWrittenAreReportedAndSkipped) {
    ScratchFolder folder;
    fs::create_directory(folder / "teksturer");
    writeFile(folder / CLOTH, shipped(CLOTH));
    writeFile(folder / LOGO, shipped(LOGO));
    fs::create_directory(folder / "frame_0.jpeg");
    fs::create_directory(folder / "frame_1.jpeg");

    ProgramRun lintor(LINTOR_PROGRAM, folder.path(), {});
    ASSERT_TRUE(lintor.findWindow(TITLE, START_SECONDS)) << lintor.standardError();
    lintor.key("c");
    for (int i = 0; i < 100 && !fs::exists(folder / "frame_3.jpeg"); ++i) {
        pause(0.1);
    }
    ASSERT_TRUE(lintor.alive()) << lintor.standardError();
    lintor.requestClose();
    EXPECT_EQ(lintor.exitStatus(END_SECONDS), 0) << lintor.standardError();

    const std::string errors = lintor.standardError();
    EXPECT_NE(errors.find("can't open frame_0.jpeg\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("can't open frame_1.jpeg\n"), std::string::npos) << errors;
    EXPECT_FALSE(hasSanitizerReport(errors)) << errors;
    EXPECT_TRUE(fs::is_regular_file(folder / "frame_2.jpeg"));
    EXPECT_TRUE(fs::is_regular_file(folder / "frame_3.jpeg"));
}

// The zero-pivot diagnostic of the 3x3 inversion waits for one character. Here it waits on a
// pipe: it must still be waiting while the pipe is open and go on, with its message shown, as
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
    pause(0.5);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the diagnostic did not wait";
    close(input[1]);
    int status = -1;
    for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        pause(0.05);
    }
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "still waiting after its input was closed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(readFile(folder / "out.txt").find("Det ble en 0\n"), std::string::npos);
}

// Started without its standard streams (all three, or output and errors only), the program
// must keep its X connection off descriptors 0 to 2: a diagnostic that waits for a character would
// read from the connection, and a progress line would be written into it.
TEST(LintorStandardStreams, ClosedAtStartStayOffTheConnection) {
    for (const auto streams : {RunOptions::ALL_CLOSED, RunOptions::OUTPUT_CLOSED}) {
        SCOPED_TRACE(streams == RunOptions::ALL_CLOSED ? "all closed" : "output closed");
        ScratchFolder folder;
        RunOptions options;
        options.streams = streams;
        ProgramRun lintor(LINTOR_PROGRAM, folder.path(), options);
        ASSERT_TRUE(lintor.findWindow(TITLE, START_SECONDS));
        for (int fd = 0; fd <= 2; ++fd) {
            const std::string target = lintor.descriptorTarget(fd);
            EXPECT_EQ(target.find("socket:"), std::string::npos)
                << "descriptor " << fd << " is " << target;
        }
        lintor.key("c");
        for (int i = 0; i < 100 && !fs::exists(folder / "frame_1.jpeg"); ++i) {
            pause(0.1);
        }
        EXPECT_TRUE(fs::exists(folder / "frame_1.jpeg")) << "no frames captured";
        lintor.requestClose();
        EXPECT_EQ(lintor.exitStatus(END_SECONDS), 0);
    }
}

}  // namespace
