// The key table on the application state: each tuning key scales exactly its own value, the
// control keys pause, reset and capture, and every other key leaves everything alone.
#include "lintor/app/tuning_keys.h"
#include "lintor/app/keyboard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <vector>

#include "app_state_fixture.h"
#include "lintor/app/app_state.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/tunables.h"

namespace {

// Every tunable's value, in the order of kTunables.
std::vector<double> snapshot() {
    std::vector<double> values;
    for (size_t t = 0; t < kTunableCount; ++t) {
        const Tunable& tunable = kTunables[t];
        // The table points at the live variables; copying the values keeps an earlier snapshot
        // unchanged by later key presses.
        values.push_back(*tunable.value);
    }
    return values;
}

// Moves the cloth away from its start shape with real steps, and spoils the step counters.
void disturbCloth() {
    running = true;
    for (int i = 0; i < 3; ++i) {
        // The forces are evaluated before each step, which moves the cloth by them.
        fabric.beregnF();
        fabric.step();
    }
    // Set by hand to values that neither the start nor a reset gives, so a reset that forgets one
    // of them is caught.
    fabric.time = 1.5;
    dt = 0.02;
}

// Positions are compared exactly, because a reset must bring back the saved ones and not merely
// come close. A failed ASSERT leaves this helper at the first bad coordinate, but the calling test
// goes on.
void expectStartShapeAtRest() {
    for (int i = 0; i < fabric.x.size; ++i) {
        ASSERT_EQ(fabric.x(i), savedPositions[i]) << "coordinate " << i;
        ASSERT_EQ(fabric.v(i), 0.0) << "coordinate " << i;
    }
    EXPECT_EQ(fabric.stepCount, 0);
    EXPECT_EQ(fabric.time, 0.0);
    EXPECT_EQ(dt, 0.009999999776482582);  // the single-precision 0.01
}

// The value's address picks out its row in kTunables, so a case holds no index that a reordered
// table would upset.
struct ScaleCase {
    unsigned char key;
    const double* value;
    bool up;  // multiplied by 1.1, else divided
};

class ScaleKeyTest : public AppStateTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleKeyTest, ScalesOnlyItsOwnValue) {
    const ScaleCase c = GetParam();
    const std::vector<double> before = snapshot();
    keyboard(c.key, 0, 0);
    const std::vector<double> after = snapshot();
    for (size_t i = 0; i < kTunableCount; ++i) {
        // The expectation uses the same single multiplication or division as the key, so exact
        // comparison works: 'a' takes a stiffness of 10000 to 11000, 's' to about 9090.9. Rows
        // with another address must keep their old value.
        const double expected =
            kTunables[i].value != c.value ? before[i] : (c.up ? before[i] * 1.1 : before[i] / 1.1);
        EXPECT_EQ(after[i], expected) << kTunables[i].name;
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(capturing);
}

// Each letter stands here in both cases, written out rather than taken from kTunables, so a key
// moved in the table fails. A new row with keys needs its own four cases.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScaleKeyTest,
    ::testing::Values(ScaleCase{'A', &STRETCH_KS, true}, ScaleCase{'a', &STRETCH_KS, true},
                      ScaleCase{'S', &STRETCH_KS, false}, ScaleCase{'s', &STRETCH_KS, false},
                      ScaleCase{'D', &STRETCH_KD, true}, ScaleCase{'d', &STRETCH_KD, true},
                      ScaleCase{'F', &STRETCH_KD, false}, ScaleCase{'f', &STRETCH_KD, false},
                      ScaleCase{'G', &BEND_KS, true}, ScaleCase{'g', &BEND_KS, true},
                      ScaleCase{'H', &BEND_KS, false}, ScaleCase{'h', &BEND_KS, false},
                      ScaleCase{'J', &BEND_KD, true}, ScaleCase{'j', &BEND_KD, true},
                      ScaleCase{'K', &BEND_KD, false}, ScaleCase{'k', &BEND_KD, false},
                      ScaleCase{'V', &SHEAR_KS, true}, ScaleCase{'v', &SHEAR_KS, true},
                      ScaleCase{'B', &SHEAR_KS, false}, ScaleCase{'b', &SHEAR_KS, false},
                      ScaleCase{'N', &SHEAR_KD, true}, ScaleCase{'n', &SHEAR_KD, true},
                      ScaleCase{'M', &SHEAR_KD, false}, ScaleCase{'m', &SHEAR_KD, false},
                      ScaleCase{'Z', &fabric.w, true}, ScaleCase{'z', &fabric.w, true},
                      ScaleCase{'X', &fabric.w, false}, ScaleCase{'x', &fabric.w, false}));

using KeyTest = AppStateTest;

// A new row cannot take a key that is taken: the keys of the rows are distinct lower-case
// letters, none of them a control key, and a row has both its keys or neither (only dt).
TEST(TunableKeysTest, AreDistinctAndLeaveTheControlKeysAlone) {
    // Starting with the control keys makes a clash with them fail in the same way as a clash
    // between two rows: insert reports that the key was already there.
    std::set<unsigned char> taken = {'p', 'r', 'c'};
    for (size_t t = 0; t < kTunableCount; ++t) {
        const Tunable& tunable = kTunables[t];
        SCOPED_TRACE(tunable.name);
        // Equality here means both are kNoKey. The row is then skipped, since kNoKey is not a
        // letter to be checked or claimed.
        if (tunable.up == kNoKey || tunable.down == kNoKey) {
            EXPECT_EQ(tunable.up, tunable.down);
            EXPECT_EQ(tunable.value, &dt);
            continue;
        }
        for (const unsigned char key : {tunable.up, tunable.down}) {
            EXPECT_TRUE(std::islower(key)) << key;
            EXPECT_TRUE(taken.insert(key).second) << key;
        }
    }
}

// 1.1 to the 200th is about 1.9e8, which takes 10000 to about 1.9e12. The 400 roundings add up to
// a relative error of at most about 4.4e-14, far inside the tolerance on the way back.
TEST_F(KeyTest, ScalingHasNoLimitAndUpThenDownRestores) {
    for (int i = 0; i < 200; ++i) {
        keyboard('a', 0, 0);
    }
    EXPECT_GT(STRETCH_KS, 1e12);
    for (int i = 0; i < 200; ++i) {
        keyboard('s', 0, 0);
    }
    EXPECT_NEAR(STRETCH_KS, 10000.0, 1e-6);
}

TEST_F(KeyTest, PauseKeysToggleRunning) {
    // Two presses per key end in pause again, so each key starts from the same state.
    const unsigned char pauseKeys[] = {'p', 'P', kEscapeKey};
    for (unsigned char key : pauseKeys) {
        keyboard(key, 0, 0);
        EXPECT_TRUE(running) << key;
        keyboard(key, 0, 0);
        EXPECT_FALSE(running) << key;
    }
}

TEST_F(KeyTest, ResetPausesAndRestoresTheStartShape) {
    for (unsigned char key : {'r', 'R'}) {
        disturbCloth();
        // Capturing, the frame number and the stiffness get values unlike their usual ones, so a
        // reset that touched them would show.
        capturing = true;
        frameNumber = 7;
        STRETCH_KS = 5.0;
        keyboard(key, 0, 0);
        EXPECT_FALSE(running);
        expectStartShapeAtRest();
        EXPECT_TRUE(capturing);  // only C changes capturing
        EXPECT_EQ(frameNumber, 7);
        EXPECT_EQ(STRETCH_KS, 5.0);  // tuned values survive a reset
    }
}

// The second round begins with capturing still on from the first, so it also shows that the key
// restarts a capture instead of switching it off.
TEST_F(KeyTest, CaptureResetsAndStartsFromFrameZeroEveryTime) {
    for (unsigned char key : {'c', 'C'}) {
        disturbCloth();
        frameNumber = 12;
        fabric.w = 2.0;
        keyboard(key, 0, 0);
        EXPECT_TRUE(capturing);
        // Unlike R, which resets and leaves the run paused, C resets and leaves it going.
        EXPECT_TRUE(running);
        EXPECT_EQ(frameNumber, 0);
        expectStartShapeAtRest();
        EXPECT_EQ(fabric.w, 2.0);
    }
}

TEST_F(KeyTest, OtherKeysChangeNothing) {
    const std::vector<double> before = snapshot();
    const unsigned char otherKeys[] = {'q', 'e', 'w', '1', ' ', '\r', 0xE5};
    for (unsigned char key : otherKeys) {
        keyboard(key, 0, 0);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(running);
    EXPECT_FALSE(capturing);
    // A reset would have left the single-precision 0.01, which differs from this double, so the
    // check also rules out a hidden reset.
    EXPECT_EQ(dt, 0.01);
}

}  // namespace
