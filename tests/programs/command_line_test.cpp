// The command lines of lintor, vevra and our tools, as a user meets them: --help and --version
// answer on standard output with status 0 and touch nothing, an option nobody knows is refused
// on standard error with status 2, also where no display can be opened, and GLUT's own X
// options still reach GLUT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

// One run of one program and what must come of it. The rows in cases() fill the fields by
// position, so a new field or a changed order has to be carried through all of those rows.
struct Case {
    // Path of the executable. describe() cuts it down to the file name, while the name expected in
    // the messages is written out in each row.
    const char* program;
    // Passed as separate words in this order. The order matters to some rows: an option that needs
    // a value counts as missing it when it stands last, as in {"--run", "--grid"}.
    std::vector<std::string> arguments;
    // Exit status: 0 for an answered --help or --version, 2 for a refused command line.
    int status;
    // The start of standard output, and a text it must also hold ("" for none).
    std::string outputStart;
    // Searched for anywhere in the output. An empty text is found at position 0, so such a row
    // passes this check whatever was printed.
    std::string outputHolds;
    // The whole of standard error, compared for equality. The "" in the --help and --version rows
    // therefore demands that nothing at all is written there.
    std::string error;
};

// Builds both lines of a refusal, newlines included, because the text is compared in full.
// refusal("vevra", "unknown option", "--frob") gives "vevra: unknown option '--frob'" and then
// "Try 'vevra --help' for more information."
std::string refusal(const std::string& tool, const std::string& what, const std::string& arg) {
    return tool + ": " + what + " '" + arg + "'\nTry '" + tool + " --help' for more information.\n";
}

// A display name that no X server answers to: a program given it runs without a display.
constexpr const char* kNoDisplay = ":none";

// The refusal of a -geometry that freeglut would hand the X server as it is.
std::string geometryRefusal(const std::string& geometry, const std::string& program = "vevra") {
    // The braces and brackets are literal text of the message, not placeholders; only the
    // program's name and the geometry are filled in. Among the rows, 0x0 falls below the smallest
    // side of 1, and the offset in 320x240+40000+0 lies above 32767.
    return program + ": bad value for -geometry: '" + geometry +
           "' (expected WxH[{+-}X{+-}Y], sides from 1 to 65535 pixels, offsets from -32768 to "
           "32767)\nTry '" +
           program + " --help' for more information.\n";
}

// Builds the table on each call, since its texts are joined at run time. Several numeric rows sit
// just outside the accepted range: 3 for 4 to 64, 10001 for 1 to 10000, 401 for 2 to 400. Moving a
// limit in a program thus means changing both the value tried and the range quoted in the message.
std::vector<Case> cases() {
    // CLOTH_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    // The leading space separates it from the program's name put in front, and the newline makes a
    // version with further characters after it fail the comparison.
    const std::string version = " " CLOTH_VERSION "\n";
    // The rows with kNoDisplay pair a display that cannot be opened with an unknown option, on
    // either side of it. The expected error is the refusal alone, so a complaint about the
    // display, before it or in its place, fails the row.
    std::vector<Case> all = {
        {VEVRA_PROGRAM, {"--help"}, 0, "Usage: vevra ", "ut-filer", ""},
        {VEVRA_PROGRAM, {"-display", ":0", "--version"}, 0, "vevra" + version, "", ""},
        {VEVRA_PROGRAM, {"--frob"}, 2, "", "", refusal("vevra", "unknown option", "--frob")},
        {VEVRA_PROGRAM, {"stray"}, 2, "", "", refusal("vevra", "unexpected argument", "stray")},
        {VEVRA_PROGRAM,
         {"-display", kNoDisplay, "--frob"},
         2,
         "",
         "",
         refusal("vevra", "unknown option", "--frob")},
        {VEVRA_PROGRAM,
         {"-sync", "-geometry"},
         2,
         "",
         "",
         "vevra: missing value for -geometry\nTry 'vevra --help' for more information.\n"},
        {VEVRA_PROGRAM, {"-geometry", "0x0"}, 2, "", "", geometryRefusal("0x0")},
        {VEVRA_PROGRAM, {"-geometry", "-99999-99999"}, 2, "", "", geometryRefusal("-99999-99999")},
        {VEVRA_PROGRAM,
         {"-geometry", "320x240+40000+0"},
         2,
         "",
         "",
         geometryRefusal("320x240+40000+0")},
        {VEVRA_PROGRAM,
         {"--grid", "3"},
         2,
         "",
         "",
         "vevra: bad value for --grid: '3' (expected a whole number from 4 to 64)\nTry 'vevra "
         "--help' for more information.\n"},
        {VEVRA_PROGRAM,
         {"--fit", "--iterations", "10001"},
         2,
         "",
         "",
         "vevra: bad value for --iterations: '10001' (expected a whole number from 1 to "
         "10000)\nTry 'vevra --help' for more information.\n"},
        {VEVRA_PROGRAM,
         {"--run", "--grid"},
         2,
         "",
         "",
         "vevra: missing value for --grid\nTry 'vevra --help' for more information.\n"},
        {VEVRA_PROGRAM,
         {"--dump-every", "5"},
         2,
         "",
         "",
         "vevra: --dump-every needs --run: without it every step is dumped\nTry 'vevra --help' "
         "for more information.\n"},
        {LINTOR_PROGRAM, {"--help"}, 0, "Usage: lintor ", "Exit status", ""},
        {LINTOR_PROGRAM, {"-display", ":0", "--version"}, 0, "lintor" + version, "", ""},
        {LINTOR_PROGRAM, {"--frob"}, 2, "", "", refusal("lintor", "unknown option", "--frob")},
        {LINTOR_PROGRAM, {"stray"}, 2, "", "", refusal("lintor", "unexpected argument", "stray")},
        {LINTOR_PROGRAM,
         {"--frob", "-display", kNoDisplay},
         2,
         "",
         "",
         refusal("lintor", "unknown option", "--frob")},
        {LINTOR_PROGRAM,
         {"--sweeps", "12", "-display"},
         2,
         "",
         "",
         "lintor: missing value for -display\nTry 'lintor --help' for more information.\n"},
        {LINTOR_PROGRAM,
         {"--sweeps", "0"},
         2,
         "",
         "",
         "lintor: bad value for --sweeps: '0' (expected a whole number from 1 to 100000)\nTry "
         "'lintor --help' for more information.\n"},
        {LINTOR_PROGRAM,
         {"--press", "AP"},
         2,
         "",
         "",
         "lintor: 'P' in --press is not a tuning key\nTry 'lintor --help' for more information.\n"},
        {LINTOR_PROGRAM, {"-geometry", "0x0"}, 2, "", "", geometryRefusal("0x0", "lintor")},
        {LINTOR_PROGRAM,
         {"-geometry", "320x240+40000+0"},
         2,
         "",
         "",
         geometryRefusal("320x240+40000+0", "lintor")},
        {LINTOR_PROGRAM,
         {"--grid", "401"},
         2,
         "",
         "",
         "lintor: bad value for --grid: '401' (expected a whole number from 2 to 400)\nTry "
         "'lintor --help' for more information.\n"},
        {LINTOR_PROGRAM,
         {"--grid"},
         2,
         "",
         "",
         "lintor: missing value for --grid\nTry 'lintor --help' for more information.\n"},
        {LINTOR_BENCH_PROGRAM, {"--help"}, 0, "Usage: lintor-bench ", "Exit status", ""},
        {LINTOR_BENCH_PROGRAM, {"--version"}, 0, "lintor-bench" + version, "", ""},
        {LINTOR_BENCH_PROGRAM,
         {"--frob"},
         2,
         "",
         "",
         refusal("lintor-bench", "unknown option", "--frob")},
        {LINTOR_DATA_PROGRAM, {"--help"}, 0, "Usage: lintor-data FOLDER", "Exit status", ""},
        {LINTOR_DATA_PROGRAM, {"--version"}, 0, "lintor-data" + version, "", ""},
        {LINTOR_DATA_PROGRAM, {"-x"}, 2, "", "", refusal("lintor-data", "unknown option", "-x")},
        {LINTOR_DATA_PROGRAM,
         {"a", "b"},
         2,
         "",
         "",
         refusal("lintor-data", "unexpected argument", "b")},
        {VEVRA_BENCH_PROGRAM, {"--help"}, 0, "Usage: vevra-bench ", "Exit status", ""},
        {VEVRA_BENCH_PROGRAM, {"--version"}, 0, "vevra-bench" + version, "", ""},
        {VEVRA_BENCH_PROGRAM,
         {"--frob"},
         2,
         "",
         "",
         refusal("vevra-bench", "unknown option", "--frob")},
        {VEVRA_BENCH_PROGRAM,
         {"--steps", "ten"},
         2,
         "",
         "",
         "vevra-bench: bad value for --steps: 'ten' (expected a whole number from 0 to "
         "100000000)\nTry 'vevra-bench --help' for more information.\n"},
        {VEVRA_BENCH_PROGRAM,
         {"--iterations", "0"},
         2,
         "",
         "",
         "vevra-bench: bad value for --iterations: '0' (expected a whole number from 1 to "
         "10000)\nTry 'vevra-bench --help' for more information.\n"},
        {LINTOR_BENCH_PROGRAM,
         {"--grid", "1"},
         2,
         "",
         "",
         "lintor-bench: bad value for --grid: '1' (expected 2 to 400)\nTry 'lintor-bench "
         "--help' for more information.\n"},
        {VEVRA_BENCH_PROGRAM,
         {"--dump", "no-such-folder"},
         2,
         "",
         "",
         "vevra-bench: --dump: 'no-such-folder' is not a folder\nTry 'vevra-bench --help' for "
         "more information.\n"},
        {VEVRA_BENCH_PROGRAM,
         {"--trace", "-", "--compare", "-"},
         2,
         "",
         "",
         "vevra-bench: --trace - and --compare - cannot share standard output\nTry "
         "'vevra-bench --help' for more information.\n"},
        {OWN_DISPLAY_PROGRAM, {"--help"}, 0, "Usage: own_display COMMAND", "Xvfb", ""},
        {OWN_DISPLAY_PROGRAM, {"--version"}, 0, "own_display" + version, "", ""},
        {OWN_DISPLAY_PROGRAM,
         {"--frob", "true"},
         2,
         "",
         "",
         refusal("own_display", "unknown option", "--frob")},
    };
    // The benchmarks' help goes on with the library's own options.
    for (const char* name : {"lintor-step-benchmark", "vevra-step-benchmark"}) {
        // The name is made a std::string so that == compares characters; between two const char*
        // it would compare addresses.
        const char* program = std::string(name) == "lintor-step-benchmark" ? LINTOR_STEP_BENCHMARK
                                                                           : VEVRA_STEP_BENCHMARK;
        // Finding --benchmark_filter shows that the library's part of the help follows the
        // program's own usage line.
        all.push_back(
            {program, {"--help"}, 0, std::string("Usage: ") + name, "--benchmark_filter", ""});
        all.push_back({program, {"--version"}, 0, name + version, "", ""});
        // A valid option of the library stands before the unknown one, and the refusal must name
        // --frob only. This checks that the library's options are accepted while the rest is still
        // refused.
        all.push_back({program,
                       {"--benchmark_filter=none", "--frob"},
                       2,
                       "",
                       "",
                       refusal(name, "unknown option", "--frob")});
    }
    return all;
}

// Gives the command line as a label for failure messages, such as "vevra --grid 3". Arguments are
// joined by spaces without quoting, so the text is for reading and not for running in a shell.
std::string describe(const Case& c) {
    std::string text = std::filesystem::path(c.program).filename().string();
    for (const std::string& argument : c.arguments) {
        text += " " + argument;
    }
    return text;
}

// Runs the rows one after another, each as a process of its own. A wrong exit status ends the
// whole test through ASSERT_TRUE, so later rows are not tried; the other checks report and go on.
TEST(CommandLine, HelpAndVersionAnswerAndUnknownOptionsAreRefused) {
    for (const Case& c : cases()) {
        // Adds the command line to each failure inside this turn of the loop; without it the
        // shared checks below would not tell which row failed.
        SCOPED_TRACE(describe(c));
        // A new folder for each row, so that the count of files at the end concerns this run
        // alone. It is declared before the program and so outlives it.
        ScratchFolder folder;
        ProgramOptions options;
        options.arguments = c.arguments;
        Program program(c.program, folder.path(), options);
        // The exit comes first: only then are the output files complete and the folder's content
        // final.
        ASSERT_TRUE(program.waitForExit(c.status));
        const std::string out = program.standardOutput();
        // substr stops at the end of a shorter output, so a program that printed too little gives
        // a failed comparison and not an exception. An empty outputStart matches any output.
        EXPECT_EQ(out.substr(0, c.outputStart.size()), c.outputStart) << out;
        EXPECT_NE(out.find(c.outputHolds), std::string::npos) << out;
        EXPECT_EQ(program.standardError(), c.error);
        std::vector<std::string> left;
        // Lists the top level only; a folder made by the program would count as one entry.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left.size(), 2u) << "nothing but out.txt and err.txt is made";
    }
}

// freeglut takes its X options (-geometry, -sync) out of the command line before lintor looks
// at it: lintor's own options beside them are read, GLUT's are not refused, and the window has
// the size -geometry asks for, in place of lintor's own. A sheet of another size than the
// default steps in it.
TEST(CommandLine, LintorHandsGlutItsOwnOptions) {
    ScratchFolder folder;
    ProgramOptions options;
    // GLUT's options stand on both sides of lintor's own, so taking them out has to leave --sweeps
    // 12 and --grid 33 intact and in order.
    options.arguments = {"-geometry", "320x240+10+20", "--sweeps", "12", "--grid", "33", "-sync"};
    Program lintor(LINTOR_PROGRAM, folder.path(), options);
    ASSERT_TRUE(lintor.waitForWindow("Lintor CPU"));
    // Taken only after the window is there. Just the size is checked; the +10+20 offset is passed
    // along but not verified.
    const Screenshot shot = lintor.screenshot();
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 240);
    // Starts the stepping, so the 33-sized sheet is also run and not only drawn before the close.
    lintor.key("p");
    lintor.requestClose();
    EXPECT_TRUE(lintor.waitForExit(0));
    // Standard error need not be empty: the folder holds no input files, and lintor reports those
    // on its own. Only the "lintor:" that begins its refusals must be absent.
    EXPECT_EQ(lintor.standardError().find("lintor:"), std::string::npos) << lintor.report();
}

// freeglut takes its X options (-geometry, -sync) out of the command line before vevra looks
// at it, and the window has the size asked for.
TEST(CommandLine, VevraHandsGlutItsOwnOptions) {
    ScratchFolder folder;
    ProgramOptions options;
    options.arguments = {"-geometry", "320x240+10+20", "-sync"};
    Program vevra(VEVRA_PROGRAM, folder.path(), options);
    ASSERT_TRUE(vevra.waitForWindow("Simple Floating Point Texture"));
    // Waits for a first frame rate line, so the window is measured once vevra is drawing and not
    // merely when it has appeared.
    ASSERT_TRUE(vevra.waitForLines("Current Frames Per Second: ", 1, kStartSeconds));
    const Screenshot shot = vevra.screenshot();
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 240);
    // vevra is ended by a key here, where the lintor test closes the window; both must give status
    // 0.
    vevra.key("Escape");
    EXPECT_TRUE(vevra.waitForExit(0));
}

}  // namespace
