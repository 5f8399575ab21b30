// The effort keys and --press on the application state: + and - move the sweeps along their
// ladder or scale the tolerance, and the next step solves as they set; without a solve option
// they do nothing. --press sets the constants the same keys set on the keyboard.
#include "lintor/app/effort_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_state_fixture.h"
#include "lintor/app/app_state.h"
#include "lintor/app/command_line.h"
#include "lintor/app/keyboard.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/tunables.h"

namespace {

using EffortKeysTest = AppStateTest;

TEST_F(EffortKeysTest, SweepsMoveAlongTheLadder) {
    const struct {
        int sweeps, more, fewer;
    } cases[] = {
        {9, 10, 9},   {10, 12, 9},    {12, 18, 10},          {18, 36, 12},
        {36, 72, 18}, {72, 144, 36},  {144, 288, 72},        {5, 9, 5},
        {11, 12, 10}, {100, 144, 72}, {73728, 73728, 36864}, {100000, 100000, 73728},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sweeps);
        EXPECT_EQ(moreSweeps(c.sweeps), c.more);
        EXPECT_EQ(fewerSweeps(c.sweeps), c.fewer);
    }
}

TEST_F(EffortKeysTest, TheKeysChangeTheNextStepsSolveOnlyWithASolveOption) {
    // Without a solve option + and - are keys that do nothing.
    keyboard('+', 0, 0);
    keyboard('-', 0, 0);
    EXPECT_EQ(solveOptions.settings.sweeps, SolveSettings::kDefaultSweeps);
    EXPECT_FALSE(solveOptions.given());

    solveOptions.sweepsGiven = true;
    solveOptions.settings.measureResidual = true;
    fabric.beregnF();
    EXPECT_EQ(fabric.step(solveOptions.settings).sweeps, 9);
    keyboard('+', 0, 0);
    keyboard('+', 0, 0);
    fabric.beregnF();
    EXPECT_EQ(fabric.step(solveOptions.settings).sweeps, 12);
    keyboard('-', 0, 0);
    fabric.beregnF();
    EXPECT_EQ(fabric.step(solveOptions.settings).sweeps, 10);

    solveOptions.toleranceGiven = true;
    solveOptions.settings.tolerance = 0.01;
    solveOptions.settings.maxSweeps = 1000;
    keyboard('+', 0, 0);
    EXPECT_EQ(solveOptions.settings.tolerance, 0.005);
    fabric.beregnF();
    EXPECT_LE(fabric.step(solveOptions.settings).residual, 0.005);
    for (int press = 0; press < 10; ++press) {
        keyboard('-', 0, 0);
    }
    // Doubled up to 0.64, and no further: a tolerance stays below 1.
    EXPECT_EQ(solveOptions.settings.tolerance, 0.64);
}

// The keys of --press against the same keys on the keyboard: the same constants to the bit.
TEST_F(EffortKeysTest, PressSetsTheConstantsOfTheSameKeys) {
    for (const char* keys : {"AA", "VZ", "sdFGhJkBnMx"}) {
        SCOPED_TRACE(keys);
        std::vector<std::string> words = {"lintor", "--press", keys};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        readCommandLine(int(argv.size()), argv.data());
        pressStartKeys();
        std::vector<double> pressed;
        for (size_t i = 0; i < kTunableCount; ++i) {
            pressed.push_back(*kTunables[i].value);
            *kTunables[i].value = kTunables[i].start;
        }
        for (const char* key = keys; *key != '\0'; ++key) {
            keyboard(static_cast<unsigned char>(*key), 0, 0);
        }
        for (size_t i = 0; i < kTunableCount; ++i) {
            EXPECT_EQ(*kTunables[i].value, pressed[i]) << kTunables[i].name;
            *kTunables[i].value = kTunables[i].start;
        }
    }
    startKeys.clear();
}

}  // namespace
