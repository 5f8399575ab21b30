/*
 * Builds in plain memory the texel arrays that a simulation starts from. Particle p of the width x
 * height grid sits at column p % width and row p / width. The flat sheet of positions is laid out
 * first, because the rest lengths are measured from it and so match the starting shape exactly.
 * Masses, filter and zero fills depend only on the grid size.
 */
#include "vevra/app/simulator_start.h"

#include <cmath>
#include <cstdio>

#include "vevra/app/simulator.h"
#include "vevra/gpu/tekstur.h"

namespace {

constexpr int kNeighbourSlots = 25;
// The slot whose offset is (0, 0): 12 % 5 - 2 = 0 and 12 / 5 - 2 = 0.
constexpr int kSelfSlot = 13;

std::vector<float> positions(int width, int height) {
    std::vector<float> texels(kFloatsPerTexel * width * height, 0.0f);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            float* t = &texels[kFloatsPerTexel * (r * width + c)];
            t[0] = kSpacingX * c;
            t[1] = kSpacingY * r;
            t[2] = 0.0f;
            t[3] = 1.0f;
        }
    }
    return texels;
}

// Texel (k, p) of a non-empty slot k holds (L, L, L, k); column 0, slot 13 and
// empty slots stay zero. L is summed in float, as the programs measure.
std::vector<float> restLengths(const std::vector<float>& positions, int width, int height) {
    const int n = width * height;
    std::vector<float> texels(kFloatsPerTexel * Simulator::kBlockWidth * n, 0.0f);
    for (int p = 0; p < n; ++p) {
        const int c = p % width;
        const int r = p / width;
        for (int k = 1; k <= kNeighbourSlots; ++k) {
            // Slots run row by row through the 5 x 5 square around p: slot 1 is offset (-2, -2),
            // slot 8 is (0, -1), slot 25 is (2, 2).
            const int dx = (k - 1) % 5 - 2;
            const int dy = (k - 1) / 5 - 2;
            const int qc = c + dx;
            const int qr = r + dy;
            // Without the column test, a neighbour past the side edge would wrap into an adjacent
            // grid row.
            if (qc < 0 || qc >= width || qr < 0 || qr >= height || k == kSelfSlot) {
                continue;
            }
            // Kept for the users and the tests that read it; nothing else needs it.
            printf("Sjekker avstand mellom (%d, %d) og (%d, %d) med offset (%d, %d)\n", c, r, qc,
                   qr, dx, dy);
            const float* a = &positions[kFloatsPerTexel * p];
            const float* b = &positions[kFloatsPerTexel * (qr * width + qc)];
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float d = b[i] - a[i];
                sum = sum + d * d;
            }
            const float length = std::sqrt(sum);
            // One texel row per particle, not three as in zeroBlock.
            float* t = &texels[kFloatsPerTexel * (p * Simulator::kBlockWidth + k)];
            t[0] = length;
            t[1] = length;
            t[2] = length;
            t[3] = static_cast<float>(k);
        }
    }
    return texels;
}

// Row 0 hangs fixed: its filter blocks stay zero, every other is the identity.
std::vector<float> filter(int width, int height) {
    std::vector<float> texels(kFloatsPerTexel * width * 3 * height, 0.0f);
    for (int r = 1; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            for (int e = 0; e < 3; ++e) {
                // Each particle's 3 x 3 block is stacked over three texel rows. With width 4, r =
                // 1, c = 2 and e = 1, texel 18 gets its component 1 set.
                const int texel = (3 * r + e) * width + c;
                texels[kFloatsPerTexel * texel + e] = 1.0f;
            }
        }
    }
    return texels;
}

}  // namespace

StartArrays startArrays(int width, int height) {
    const int n = width * height;
    StartArrays start;
    start.positions = positions(width, height);
    start.restLengths = restLengths(start.positions, width, height);
    start.masses.assign(kFloatsPerTexel * n, Simulator::kMass);
    start.filter = filter(width, height);
    start.zeroVector.assign(kFloatsPerTexel * n, 0.0f);
    start.zeroBlock.assign(kFloatsPerTexel * Simulator::kBlockWidth * 3 * n, 0.0f);
    return start;
}
