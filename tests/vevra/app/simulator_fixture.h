// What the simulator tests share: one OpenGL context per test binary, a
// simulator built in it, and texel access to render targets and textures.
//
// Texel data is four floats per texel in memory order (floats 0..2 the vector
// x, y, z), rows from the bottom, as the simulator's textures hold it.
#pragma once

#include <vector>

#include "vevra/app/simulator.h"

class DrawObject;
class Tekstur;

// A new simulator for a W x H grid, with the context made current and the
// texture-name pool filled on first use. Like the program's, it lives until
// the process ends.
Simulator* makeSimulator(int width, int height);

// The projection and state that the passes expect, as a step sets them.
void preparePasses();

std::vector<float> readBack(const DrawObject* target, int width, int height);
void upload(const DrawObject* target, const std::vector<float>& data);
void upload(Tekstur* texture, const std::vector<float>& data);

// Uniformly distributed floats in [lo, hi), reproducibly from a fixed seed.
std::vector<float> randomValues(int count, float lo, float hi, unsigned seed);
