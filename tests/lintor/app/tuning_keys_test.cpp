// The key table on the application state: each tuning key scales exactly its own value, the
// control keys pause, reset and capture, and every other key leaves everything alone.
#include "lintor/app/tuning_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_state_fixture.h"
#include "lintor/app/app_state.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"

namespace {

std::vector<double*> tunedValues() {
    return {&STRETCH_KS, &STRETCH_KD, &BEND_KS, &BEND_KD, &SHEAR_KS, &SHEAR_KD, &fabric.w};
}

std::vector<double> snapshot() {
    std::vector<double> values;
    for (double* value : tunedValues()) {
        values.push_back(*value);
    }
    return values;
}

// Moves the cloth away from its start shape with real steps, and spoils the step counters.
void disturbCloth() {
    running = true;
    for (int i = 0; i < 3; ++i) {
        fabric.beregnF();
        fabric.step();
    }
    fabric.time = 1.5;
    dt = 0.02;
}

void expectStartShapeAtRest() {
    for (int i = 0; i < fabric.x.size; ++i) {
        ASSERT_EQ(fabric.x(i), savedPositions[i]) << "coordinate " << i;
        ASSERT_EQ(fabric.v(i), 0.0) << "coordinate " << i;
    }
    EXPECT_EQ(fabric.stepCount, 0);
    EXPECT_EQ(fabric.time, 0.0);
    EXPECT_EQ(dt, 0.009999999776482582);  // the single-precision 0.01
}

struct ScaleCase {
    unsigned char key;
    int value;  // index into tunedValues()
    bool up;    // multiplied by 1.1, else divided
};

class ScaleKeyTest : public AppStateTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleKeyTest, ScalesOnlyItsOwnValue) {
    const ScaleCase c = GetParam();
    const std::vector<double> before = snapshot();
    keyboard(c.key, 0, 0);
    const std::vector<double> after = snapshot();
    for (size_t i = 0; i < before.size(); ++i) {
        const double expected =
            int(i) != c.value ? before[i] : (c.up ? before[i] * 1.1 : before[i] / 1.1);
        EXPECT_EQ(after[i], expected) << "value " << i;
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(capturing);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScaleKeyTest,
    ::testing::Values(ScaleCase{'A', 0, true}, ScaleCase{'a', 0, true}, ScaleCase{'S', 0, false},
                      ScaleCase{'s', 0, false}, ScaleCase{'D', 1, true}, ScaleCase{'d', 1, true},
                      ScaleCase{'F', 1, false}, ScaleCase{'f', 1, false}, ScaleCase{'G', 2, true},
                      ScaleCase{'g', 2, true}, ScaleCase{'H', 2, false}, ScaleCase{'h', 2, false},
                      ScaleCase{'J', 3, true}, ScaleCase{'j', 3, true}, ScaleCase{'K', 3, false},
                      ScaleCase{'k', 3, false}, ScaleCase{'V', 4, true}, ScaleCase{'v', 4, true},
                      ScaleCase{'B', 4, false}, ScaleCase{'b', 4, false}, ScaleCase{'N', 5, true},
                      ScaleCase{'n', 5, true}, ScaleCase{'M', 5, false}, ScaleCase{'m', 5, false},
                      ScaleCase{'Z', 6, true}, ScaleCase{'z', 6, true}, ScaleCase{'X', 6, false},
                      ScaleCase{'x', 6, false}));

using KeyTest = AppStateTest;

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

TEST_F(KeyTest, CaptureResetsAndStartsFromFrameZeroEveryTime) {
    for (unsigned char key : {'c', 'C'}) {
        disturbCloth();
        frameNumber = 12;
        fabric.w = 2.0;
        keyboard(key, 0, 0);
        EXPECT_TRUE(capturing);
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
    EXPECT_EQ(dt, 0.01);
}

}  // namespace
