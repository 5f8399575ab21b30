// Construction of the simulator: programs, input textures, render targets.
#include "simulator.h"

Simulator::Simulator(int width, int height) : m_width(width), m_height(height) {}

void Simulator::step() {}

void Simulator::tegn() {}
