// A built cloth and the application state at known values, for tests that drive the keys, the
// camera and the drawing helpers without a window. The cloth is built once per binary, as in
// the program; every test starts from the start values of the program's state.
#pragma once

#include <gtest/gtest.h>

class AppStateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
};
