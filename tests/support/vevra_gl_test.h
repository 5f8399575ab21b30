// The base fixture of vevra's in-process tests of its GPU layer: the hidden window's context
// current, vevra's pool of texture names filled once per process (every Tekstur takes its name
// from it), and after each test the check that it left no OpenGL error behind.
#pragma once

#include <gtest/gtest.h>

class VevraGlTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};
