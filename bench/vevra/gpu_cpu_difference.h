// How far the GPU step's state is from the CPU reference of the same step
// (bench/vevra/cpu_reference: the same springs, constants, solve and iteration count, in
// double precision): the largest difference of a position and of a velocity component over
// the sheet, absolute and relative to the largest component of the reference's state.
#pragma once

#include <vector>

#include "bench/vevra/cpu_reference/cpu_reference.h"

struct StateDifference {
    double position = 0.0;          // m
    double positionRelative = 0.0;  // of the largest |x| component
    double velocity = 0.0;          // m/s
    double velocityRelative = 0.0;  // of the largest |v| component
};

// `x` and `v` are the GPU's W x H vector textures, four floats a texel.
StateDifference differenceFrom(const reference::Sheet& sheet, const std::vector<float>& x,
                               const std::vector<float>& v);
