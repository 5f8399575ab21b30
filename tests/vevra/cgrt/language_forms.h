// Forms that LANGUAGE.md promises, each in a program file defining
// `float g(float x)`, and its value at x = kFormInput. The runtime tests run
// them on the driver at hand, the second-compiler test hands them to the
// reference compiler: GLSL 1.20 lacks several of them (an int returned as a
// float, a const local of a computed value, the int forms of min, max, abs,
// clamp and %), so the translation must supply them.
#pragma once

constexpr float kFormInput = -3.5f;

struct LanguageForm {
    const char* what;
    const char* source;
    float value;
};

inline constexpr LanguageForm kLanguageForms[] = {
    {"an int returned as a float", "float g(float x) { return 1; }", 1.0f},
    {"an int variable returned as a float", "float g(float x) { int i = int(x); return i; }",
     -3.0f},
    {"an int initialising a float", "float g(float x) { float a = 1; return a + x; }", -2.5f},
    {"a const local of a computed value", "float g(float x) { const float h = x * 0.5; return h; }",
     -1.75f},
    {"a const bool local of a comparison",
     "float g(float x) { const bool b = x < 0.0; return b ? 1.0 : 0.0; }", 1.0f},
    {"min of ints", "float g(float x) { int i = int(x); int m = min(i, 2); return float(m); }",
     -3.0f},
    {"max of ints", "float g(float x) { int i = int(x); int m = max(i, -5); return float(m); }",
     -3.0f},
    {"abs of an int", "float g(float x) { int i = int(x); int m = abs(i); return float(m); }",
     3.0f},
    {"clamp of ints",
     "float g(float x) { int i = int(x); int m = clamp(i, -2, 5); return float(m); }", -2.0f},
    // Floored: -3 - 2 floor(-1.5) = 1; -3 - (-2) floor(1.5) = -1; 7 - (-3) floor(-7 / 3) = -2.
    {"the remainder of ints",
     "float g(float x) { int n = int(x); int m = n % 2; return float(m); }", 1.0f},
    {"the remainder of ints by a negative int",
     "float g(float x) { int n = int(x); int m = 10 * (n % -2) + 7 % -3; return float(m); }",
     -12.0f},
    {"the remainder of floats", "float g(float x) { return x % 2; }", 0.5f},
    {"min of an int and a float", "float g(float x) { return min(1, x); }", -3.5f},
    {"max of a float and an int", "float g(float x) { return max(x, 0); }", 0.0f},
    {"max of a vector and a scalar",
     "float g(float x) { float2 v = max(float2(x, 1), 0.5); return v.x + v.y; }", 1.5f},
    {"clamp of a vector to int bounds",
     "float g(float x) { float2 v = clamp(float2(x, 2), 0, 1); return v.x + v.y; }", 1.0f},
    {"abs of a vector", "float g(float x) { float3 v = abs(float3(x, 1, -2)); return v.x + v.z; }",
     5.5f},
    {"a file constant of intrinsics and %",
     "const float k = max(1.0, 2.0) + 5 % 3;\nfloat g(float x) { return k + x; }", 0.5f},
};

// The entry that runs g on the uniform x.
inline constexpr const char* kFormEntry =
    "\nfloat4 main(uniform float x) : COLOR { return float4(g(x)); }\n";
