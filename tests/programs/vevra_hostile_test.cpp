// vevra started as a user starts it, with broken program files, a misspelt parameter and no
// dump folder. A program file that cannot be built stops the program with its report and a
// failure status; everything else is reported and the program goes on until Escape, which ends
// it with status 0 (in the sanitizer build: with no memory error and no leak).
//
// The program files are found in the working folder first and then in the shipped folder, so
// a broken file in the working folder alone is never used. To break a shipped file, the
// program runs in a user and a mount namespace of its own in which a scratch copy of the
// shipped folder stands in its place; the real folder is untouched.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "Simple Floating Point Texture";
// The line after each step's dumps; what a step prints ends with it.
constexpr const char* kStepDone = "Skriver teksturer";

// A copy of the shipped program files, changed by `edit`, seen by vevra in their place.
class ShaderOverlay {
  public:
    explicit ShaderOverlay(void (*edit)(const std::string& folder)) {
        fs::copy(VEVRA_SHADERS, overlay_.path(), fs::copy_options::recursive);
        edit(overlay_.path());
    }
    ProgramOptions options() const {
        ProgramOptions options;
        options.overlayFolder = overlay_.path();
        options.hiddenFolder = VEVRA_SHADERS;
        return options;
    }

  private:
    ScratchFolder overlay_;
};

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Replaces every whole-word occurrence of `word` in the file.
void replaceWord(const std::string& path, const std::string& word, const std::string& by) {
    std::string text = readFile(path);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        const size_t end = at + word.size();
        if ((at > 0 && identifierChar(text[at - 1])) ||
            (end < text.size() && identifierChar(text[end]))) {
            at = end;
            continue;
        }
        text.replace(at, word.size(), by);
        at += by.size();
    }
    writeFile(path, text);
}

struct BrokenFileCase {
    const char* name;
    void (*edit)(const std::string& folder);
    const char* report;  // the message of the report
    const char* file;    // the file the report names
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const BrokenFileCase& c, std::ostream* out) {
    *out << c.name;
}

const BrokenFileCase kBrokenFiles[] = {
    {"Missing", [](const std::string& f) { fs::remove(f + "/beregnF.cg"); },
     "\n\nKlarte ikke \xe5 laste fragmentprogrammet\n", "beregnF.cg"},
    {"Empty", [](const std::string& f) { writeFile(f + "/library.cg", ""); },
     "\n\nKlarte ikke \xe5 laste vertexprogrammet\n", "library.cg"},
    {"Broken", [](const std::string& f) { replaceWord(f + "/genererA.cg", "return", "return @"); },
     "\n\nKlarte ikke \xe5 laste fragmentprogrammet\n", "genererA.cg"},
    {"Folder",
     [](const std::string& f) {
         fs::remove(f + "/drawResult.cg");
         fs::create_directory(f + "/drawResult.cg");
     },
     "\n\nKlarte ikke \xe5 laste vertexprogrammet\n", "drawResult.cg"},
    {"Binary",
     [](const std::string& f) {
         writeFile(f + "/itererP0.cg", std::string("\x7f"
                                                   "ELF\0\0\xff",
                                                   7));
     },
     "\n\nKlarte ikke \xe5 laste fragmentprogrammet\n", "itererP0.cg"},
};

class VevraProgramFiles : public testing::TestWithParam<BrokenFileCase> {};

TEST_P(VevraProgramFiles, StopTheProgramWithTheReport) {
    if (!canMakeOverlay()) {
        GTEST_SKIP() << kNoOverlayReason;
    }
    const BrokenFileCase& c = GetParam();
    ShaderOverlay shaders(c.edit);
    ScratchFolder folder;
    Program vevra(VEVRA_PROGRAM, folder.path(), shaders.options());

    const int status = vevra.exitStatus(kStartSeconds);
    const std::string out = vevra.standardOutput();
    EXPECT_GT(status, 0) << vevra.report();
    EXPECT_NE(status, Program::kNoOverlay) << "no mount namespace could be made";
    EXPECT_NE(out.find(c.report), std::string::npos) << vevra.report();
    EXPECT_NE(out.find(c.file, out.find(c.report)), std::string::npos) << vevra.report();
    EXPECT_FALSE(hasSanitizerReport(vevra.standardError())) << vevra.report();
}

INSTANTIATE_TEST_SUITE_P(Cases, VevraProgramFiles, testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A parameter the program file lacks, and no dump folder: each is reported once, and stepping
// goes on.
TEST(VevraRunsOn, WithAMisspeltParameterAndNoDumpFolder) {
    if (!canMakeOverlay()) {
        GTEST_SKIP() << kNoOverlayReason;
    }
    ShaderOverlay shaders(
        [](const std::string& f) { replaceWord(f + "/itererV0.cg", "dt", "dtt"); });
    ScratchFolder folder;
    Program vevra(VEVRA_PROGRAM, folder.path(), shaders.options());
    ASSERT_TRUE(vevra.waitForWindow(kTitle));
    for (int step = 1; step <= 3; ++step) {
        vevra.key("p");
        ASSERT_TRUE(vevra.waitForLines(kStepDone, step, kActSeconds));
    }
    vevra.key("Escape");
    EXPECT_TRUE(vevra.waitForExit(0));

    const std::string out = vevra.standardOutput();
    EXPECT_NE(out.find("Klarte ikke \xe5 bind parameteren <dt>\n"), std::string::npos) << out;
    EXPECT_EQ(countLinesStartingWith(out, "Kan ikke skrive i ut-filer/"), 1) << out;
    EXPECT_EQ(out.find("Klarte ikke \xe5 \xe5pne"), std::string::npos) << out;
    EXPECT_FALSE(hasSanitizerReport(vevra.standardError())) << vevra.report();
}

}  // namespace
