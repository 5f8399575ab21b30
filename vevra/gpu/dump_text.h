// The text of a texture dump, formatted without the C library's printf.
//
// The record "x(f0 f1 f2 f3)\t " is what printf's "%d(%3.3lf %3.3lf %3.3lf
// %3.3lf)\t " makes of the column and the texel's four floats, byte for byte.
// printf spends most of a dump in its general conversion of doubles; a float
// has at most 24 significant bits, so for the magnitudes a dump holds its
// value times 1000 and the rounding to an integer are exact in 64-bit
// integers. Other values (non-finite, or 2^31 and above) go to printf.
#pragma once

#include <string>

// Longest text formatFixed3 writes: a float's largest finite value has 39
// integer digits; with sign, point and three decimals, 44.
constexpr int kFixed3Capacity = 48;

// Writes value as printf("%3.3lf", double(value)) does, rounding half to even
// on exact ties as glibc does, and returns the end of the text (no NUL).
// out holds at least kFixed3Capacity characters.
char* formatFixed3(char* out, float value);

// Appends the dump text of a width x height texture (four floats per texel,
// rows of increasing y): one line per row, one record per texel.
void appendDumpText(std::string& text, int width, int height, const float* texels);
