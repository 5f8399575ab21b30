// What the simulator's textures hold at start, built on the CPU: the sheet at
// rest, the rest length of every spring, the masses and the filter that keeps
// row 0 fixed. Four floats per texel, in the texel order of Tekstur.
#pragma once

#include <vector>

// The sheet at rest: particle (c, r) at (kSpacingX c, kSpacingY r, 0).
constexpr float kSpacingX = 2.0f;  // m between columns
constexpr float kSpacingY = 1.0f;  // m between rows

struct StartArrays {
    std::vector<float> positions;    // W x H: particle (c, r) at (2c, r, 0)
    std::vector<float> restLengths;  // 26 x N: texel (k, p) the slot-k spring of p
    std::vector<float> masses;       // W x H
    std::vector<float> filter;       // W x 3H: texel (c, 3r + e) row e of the block
    std::vector<float> zeroVector;   // W x H
    std::vector<float> zeroBlock;    // 26 x 3N
};

// Prints one line per particle and spring partner as it measures the spring,
// so every spring is reported twice, once from each end.
StartArrays startArrays(int width, int height);
