// The installed programs as a user meets them after `cmake --install build --prefix P` and a
// later move of P: vevra builds every program from the files installed beside it, with the
// source tree's folder hidden from it, and lintor, started where its input files are not,
// says once for each missing one that it takes the installed copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program.h"
#include "scratch_folder.h"
#include "shell_word.h"
#include "wait.h"

namespace {

constexpr int kVevraPrograms = 21;

// Installs the build into `prefix`; true when cmake says it did.
bool install(const std::string& prefix) {
    const std::string command = shellWord(CMAKE_COMMAND) + " --install " + shellWord(BUILD_FOLDER) +
                                " --prefix " + shellWord(prefix) + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string first = m_scratch / "first";
        ASSERT_TRUE(install(first));
        std::filesystem::rename(first, m_prefix);
    }
    ScratchFolder m_scratch;
    const std::string m_prefix = m_scratch / "moved";
};

TEST_F(InstallTest, MovedVevraBuildsEveryProgramFromItsInstalledFiles) {
    if (!canMakeOverlay()) {
        GTEST_SKIP() << kNoOverlayReason;
    }
    ScratchFolder run;
    std::filesystem::create_directory(run / "ut-filer");
    ScratchFolder empty;
    ProgramOptions options;
    options.overlayFolder = empty.path();
    options.hiddenFolder = VEVRA_SHADERS;
    Program vevra(m_prefix + "/bin/vevra", run.path(), options);
    ASSERT_TRUE(vevra.waitForWindow("Simple Floating Point Texture"));
    vevra.key("p");
    ASSERT_TRUE(vevra.waitForLines("Skriver teksturer", 1, kActSeconds));
    vevra.key("Escape");
    ASSERT_TRUE(vevra.waitForExit(0));
    EXPECT_EQ(countLinesStartingWith(vevra.standardOutput(), "Skal lage CGStruct("), kVevraPrograms)
        << vevra.report();
    EXPECT_EQ(vevra.standardError(), "") << vevra.report();
    EXPECT_EQ(countLinesStartingWith(run.read("ut-filer/Pos.txt"), "0("), 10);

    ScratchFolder helpRun;
    ProgramOptions help;
    help.arguments = {"--help"};
    Program helpText(m_prefix + "/bin/vevra", helpRun.path(), help);
    ASSERT_TRUE(helpText.waitForExit(0));
    EXPECT_NE(helpText.standardOutput().find(m_prefix + "/share/cloth/vevra/shaders\n"),
              std::string::npos)
        << helpText.report();
}

TEST_F(InstallTest, MovedLintorTakesEachMissingInputFileFromItsInstalledCopy) {
    ScratchFolder run;
    Program lintor(m_prefix + "/bin/lintor", run.path());
    ASSERT_TRUE(lintor.waitForWindow("Lintor CPU"));
    lintor.requestClose();
    ASSERT_TRUE(lintor.waitForExit(0));
    // Each file said once, as the copy taken: no failure to read the missing one before it.
    const auto taken = [this](const std::string& file) {
        return file + " mangler i arbeidskatalogen; bruker " + m_prefix + "/share/cloth/lintor/" +
               file + " i stedet\n";
    };
    EXPECT_EQ(lintor.standardError(), taken("logo.tga") + taken("teksturer/img062.jpg"))
        << lintor.report();
    EXPECT_EQ(lintor.standardOutput().find("Unable to load TGA File!"), std::string::npos)
        << lintor.report();
    EXPECT_TRUE(std::filesystem::is_regular_file(m_prefix + "/bin/lintor-bench"));
}

}  // namespace
