// Vek3: a three-component single-precision vector, the type of mesh vertices,
// of per-spring geometry in the force evaluation and of render normals.
//
// The simulation state is double precision; values pass through Vek3 where
// the method works in single precision, and every result component is rounded
// to float on purpose: those roundings are part of the arithmetic, so the
// operations spell out where they happen.
#pragma once

#include <cmath>

class Vek3 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vek3() = default;
    Vek3(float x, float y, float z) : x(x), y(y), z(z) {}
    // The vector from `from` to `to`.
    Vek3(const Vek3& from, const Vek3& to) : x(to.x - from.x), y(to.y - from.y), z(to.z - from.z) {}
    Vek3(const Vek3&) = default;
    Vek3& operator=(const Vek3&) = default;

    Vek3 operator-(const Vek3& b) const { return Vek3(x - b.x, y - b.y, z - b.z); }

    // Products of two floats are exact in double; only the sums round.
    double dot(const Vek3& b) const {
        return static_cast<double>(x) * b.x + static_cast<double>(y) * b.y +
               static_cast<double>(z) * b.z;
    }

    Vek3 cross(const Vek3& b) const {
        return Vek3(
            static_cast<float>(static_cast<double>(y) * b.z - static_cast<double>(z) * b.y),
            static_cast<float>(static_cast<double>(z) * b.x - static_cast<double>(x) * b.z),
            static_cast<float>(static_cast<double>(x) * b.y - static_cast<double>(y) * b.x));
    }

    // Each component is formed in double and rounded to float.
    Vek3 scaled(double s) const {
        return Vek3(static_cast<float>(x * s), static_cast<float>(y * s),
                    static_cast<float>(z * s));
    }
};

// Length of a - b, all in float: difference, squares, sums and the root, so
// that rest lengths taken from it are always single-precision values.
inline double distance(const Vek3& a, const Vek3& b) {
    const Vek3 d = a - b;
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    return static_cast<double>(std::sqrt(squared));
}
