// Waiting on a condition instead of sleeping: the condition is polled until it holds or the
// time is up, and a wait that runs out says what it waited for and for how long. The time
// limits are generous (the sanitizer build on two loaded cores is many times slower than a
// normal build on an idle machine); a passing test never waits them out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Seconds a program may take to start and show its window, to end after it was asked to, or
// to do one thing it was asked (a step, a frame file).
constexpr double kStartSeconds = 60;
constexpr double kEndSeconds = 30;
constexpr double kActSeconds = 30;

// Success once `condition` holds, polled every few milliseconds; failure naming `what` when it
// still does not hold after `seconds`.
testing::AssertionResult waitUntil(const std::function<bool()>& condition, double seconds,
                                   const std::string& what);
