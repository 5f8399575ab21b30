// The manual pages as a user meets them after `cmake --install build --prefix P`: every program
// installed into P/bin has its page in P/share/man/man1, which man renders without a warning,
// under the program's name, with every option that the program's own --help lists.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "program.h"
#include "scratch_folder.h"
#include "shell_word.h"

namespace {

constexpr const char* kPrograms[] = {"lintor", "vevra", "lintor-bench", "vevra-bench"};

// Installs the build into `prefix`; true when cmake says it did.
bool install(const std::string& prefix) {
    const std::string command = shellWord(CMAKE_COMMAND) + " --install " + shellWord(BUILD_FOLDER) +
                                " --prefix " + shellWord(prefix) + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

// The long options that a help text names, such as "--sweeps": "--" and a lower-case letter,
// then letters and inner hyphens.
std::set<std::string> longOptions(const std::string& text) {
    std::set<std::string> found;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                     (text[end] == '-' && end + 1 < text.size() &&
                                      std::islower(static_cast<unsigned char>(text[end + 1]))))) {
            ++end;
        }
        if (end > at + 2) {
            found.insert(text.substr(at, end - at));
        }
    }
    return found;
}

TEST(ManPageTest, EveryInstalledProgramHasAPageThatRendersItsOptions) {
    ScratchFolder scratch;
    const std::string prefix = scratch / "prefix";
    ASSERT_TRUE(install(prefix));
    // Plain ASCII text, one option to a word: no hyphenation breaks an option across lines.
    setenv("LC_ALL", "C", 1);
    setenv("MANWIDTH", "100", 1);
    for (const std::string program : kPrograms) {
        SCOPED_TRACE(program);
        const std::string page = prefix + "/share/man/man1/" + program + ".1";
        ASSERT_TRUE(std::filesystem::is_regular_file(page));

        // Each run in a folder of its own, which keeps its standard output.
        ScratchFolder helpRun;
        ProgramOptions helpOptions;
        helpOptions.arguments = {"--help"};
        Program help(prefix + "/bin/" + program, helpRun.path(), helpOptions);
        ASSERT_TRUE(help.waitForExit(0));

        ProgramOptions manOptions;
        manOptions.arguments = {"--warnings", "--no-hyphenation", "--no-justification", "-l", page};
        ScratchFolder manRun;
        Program man("/usr/bin/man", manRun.path(), manOptions);
        ASSERT_TRUE(man.waitForExit(0));
        EXPECT_EQ(man.standardError(), "") << man.report();
        const std::string text = man.standardOutput();
        EXPECT_NE(text.find("NAME\n       " + program + " - "), std::string::npos) << text;
        const std::set<std::string> options = longOptions(help.standardOutput());
        EXPECT_GE(options.size(), 2u) << help.report();
        for (const std::string& option : options) {
            EXPECT_NE(text.find(option), std::string::npos) << option << " missing from\n" << text;
        }
    }
}

}  // namespace
