// The solve options as lintor and lintor-bench read them: what each command line sets, and what
// is refused with which reason.
#include "lintor/app/solve_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lintor/physics/strain_limit.h"

namespace {

// What one command line came to. After a refusal, options still holds whatever the earlier words
// set, so a test should look at it only when accepted is true.
struct Read {
    bool accepted;
    SolveOptions options;
    std::string error;
};

// Runs the words through the same two stages for every test: one readSolveOption call per option,
// then finishSolveOptions over the whole. The words are taken by value because argv needs writable
// strings that live as long as the reading does.
Read readAll(std::vector<std::string> words) {
    words.insert(words.begin(), "program");
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers go into the strings themselves, so the program name has to be inserted
        // before this loop; growing words afterwards would leave them dangling.
        argv.push_back(word.data());
    }
    Read read{true, SolveOptions(), ""};
    const int argc = int(argv.size());
    for (int k = 1; k < argc; ++k) {
        // The reader moves k past a value it has used. Otherwise the 9 of "--sweeps 9" would come
        // round as an option of its own and be refused.
        const OptionRead result = readSolveOption(argc, argv.data(), k, read.options, read.error);
        if (result != OptionRead::Taken) {
            read.accepted = false;
            // The reader's own text is kept for a bad value; only an unknown word gets its reason
            // here.
            if (result == OptionRead::NotThisOption) {
                read.error = "not a solve option";
            }
            return read;
        }
    }
    // Rules between options wait until all words are read, since their order is free:
    // "--max-sweeps 50" is accepted before its "--tolerance", yet refused when none follows.
    read.accepted = finishSolveOptions(read.options, read.error);
    return read;
}

TEST(SolveOptionsTest, GoodCommandLinesSetTheSolve) {
    // An omitted --max-sweeps becomes kDefaultMaxSweeps only when a tolerance is given and stays 0
    // otherwise. A repeated option overwrites the earlier one, so 3 then 4 gives 4 sweeps.
    const struct {
        std::vector<std::string> words;
        int sweeps;
        double tolerance;
        int maxSweeps;
        bool measured;
    } cases[] = {
        {{}, SolveSettings::kDefaultSweeps, 0.0, 0, false},
        {{"--sweeps", "9"}, 9, 0.0, 0, true},
        {{"--sweeps", "72"}, 72, 0.0, 0, true},
        {{"--tolerance", "1e-3"}, SolveSettings::kDefaultSweeps, 1e-3, kDefaultMaxSweeps, true},
        {{"--max-sweeps", "50", "--tolerance", "0.01"},
         SolveSettings::kDefaultSweeps,
         0.01,
         50,
         true},
        {{"--sweeps", "3", "--sweeps", "4"}, 4, 0.0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Read read = readAll(c.words);
        ASSERT_TRUE(read.accepted) << read.error;
        const SolveSettings& s = read.options.settings;
        EXPECT_EQ(s.sweeps, c.sweeps);
        EXPECT_EQ(s.tolerance, c.tolerance);
        EXPECT_EQ(s.maxSweeps, c.maxSweeps);
        EXPECT_EQ(s.measureResidual, c.measured);
        EXPECT_EQ(read.options.given(), c.measured);
    }
}

// The band of --strain-limit is the next argument when that is a number, else the default.
TEST(SolveOptionsTest, TheStrainLimitTakesItsBandOrTheDefault) {
    // The last case shows that a following option is not swallowed as the band: "--sweeps" is no
    // number, so the default applies and 12 still reaches the sweeps.
    const struct {
        std::vector<std::string> words;
        double band;
        int sweeps;
    } cases[] = {
        {{"--strain-limit"}, kDefaultStrainBand, SolveSettings::kDefaultSweeps},
        {{"--strain-limit", "0.05"}, 0.05, SolveSettings::kDefaultSweeps},
        {{"--strain-limit", ".2", "--sweeps", "12"}, 0.2, 12},
        {{"--strain-limit", "--sweeps", "12"}, kDefaultStrainBand, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Read read = readAll(c.words);
        ASSERT_TRUE(read.accepted) << read.error;
        EXPECT_EQ(read.options.settings.strainBand, c.band);
        EXPECT_EQ(read.options.settings.sweeps, c.sweeps);
        EXPECT_TRUE(read.options.settings.measureResidual);
    }
    // Without the option the band is 0, a value the option itself refuses, so the two cannot be
    // confused.
    EXPECT_EQ(readAll({}).options.settings.strainBand, 0.0);
}

TEST(SolveOptionsTest, BadCommandLinesAreRefusedWithTheirReason) {
    // The reason is only a part of the message. ".1x" starts like a number, so it is refused as a
    // band rather than left to be read as the next option.
    const struct {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{"--sweeps"}, "missing value for --sweeps"},
        {{"--sweeps", "0"}, "bad value for --sweeps: '0'"},
        {{"--sweeps", "100001"}, "from 1 to 100000"},
        {{"--sweeps", "12x"}, "bad value for --sweeps: '12x'"},
        {{"--sweeps", ""}, "bad value for --sweeps: ''"},
        {{"--max-sweeps", "-1"}, "bad value for --max-sweeps"},
        {{"--tolerance", "0"}, "above 0 and below 1"},
        {{"--tolerance", "1"}, "above 0 and below 1"},
        {{"--tolerance", "nan"}, "bad value for --tolerance: 'nan'"},
        {{"--tolerance", "1e-400"}, "bad value for --tolerance"},
        {{"--tolerance", "0.01x"}, "bad value for --tolerance"},
        {{"--sweeps", "12", "--tolerance", "0.01"}, "exclude each other"},
        {{"--max-sweeps", "40"}, "--max-sweeps needs --tolerance"},
        {{"--sweep", "12"}, "not a solve option"},
        {{"--strain-limit", ".1x"}, "bad value for --strain-limit: '.1x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Read read = readAll(c.words);
        EXPECT_FALSE(read.accepted);
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    }
}

// A share refused says what is wrong with the number, beside the range it must lie in.
TEST(SolveOptionsTest, ARefusedShareSaysWhatIsWrongWithIt) {
    // Doubles just below 1 lie about 1.1e-16 apart, so 0.99999999999999999, only 1e-17 away,
    // rounds to 1. 1e-320 is still a nonzero double but has lost precision, and is refused.
    // -1e-400 also underflows, yet its sign decides the reason.
    const struct {
        const char* option;
        const char* text;
        const char* wrong;
    } cases[] = {
        {"--strain-limit", "1e-320",
         "too small: below 2.2e-308, the smallest double of full precision"},
        {"--tolerance", "1e-400",
         "too small: below 2.2e-308, the smallest double of full precision"},
        {"--strain-limit", "0.99999999999999999", "rounds to 1 as a double"},
        {"--strain-limit", "1", "not below 1"},
        {"--strain-limit", "1e400", "too large for a double"},
        {"--strain-limit", "0", "not above 0"},
        {"--tolerance", "-1e-400", "not above 0"},
        {"--tolerance", "nan", "not a number"},
        {"--strain-limit", ".1x", "not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.text);
        const Read read = readAll({c.option, c.text});
        EXPECT_FALSE(read.accepted);
        // The whole message is compared, so any change of wording in it must be made here too.
        EXPECT_EQ(read.error, std::string("bad value for ") + c.option + ": '" + c.text + "' (" +
                                  c.wrong + "; expected a number above 0 and below 1)");
    }
}

}  // namespace
