// A CPU implementation, in double precision, of the implicit step that the
// GPU passes compute: the same springs (every particle to each neighbour
// within two columns and two rows), the same forces and Jacobians, the same
// filtered Jacobi-preconditioned conjugate-gradient solve with a fixed
// iteration count and the same guard (a quotient with denominator 0 is 0),
// and the same damped integration. It is written independently of the
// programs, from the equations, so that a whole GPU step can be checked
// against it.
#pragma once

#include <array>
#include <vector>

namespace referanse {

using Vek = std::array<double, 3>;
using Blokk = std::array<Vek, 3>;  // rows
// Per particle: the diagonal block (slot 0) and the 25 neighbour slots.
using BlokkRad = std::array<Blokk, 26>;

constexpr double kKs = 10000.0;   // N/m
constexpr double kKd = 1e-5;      // N s/m
constexpr double kDt = 0.01;      // s
constexpr double kTyngde = 9.81;  // m/s^2 along +z
constexpr double kMasse = 1.0;    // kg
constexpr double kDemping = 0.999;

class Ark {
  public:
    // The sheet at rest: particle (c, r) at (2c, r, 0), row 0 fixed.
    Ark(int width, int height);

    void step();

    int width() const { return m_width; }
    int height() const { return m_height; }

    std::vector<Vek> x;
    std::vector<Vek> v;

    // What the last step computed, for comparing intermediate targets.
    std::vector<Vek> F;
    std::vector<BlokkRad> DFDX;
    std::vector<BlokkRad> DFDV;
    std::vector<BlokkRad> A;
    std::vector<Vek> b;
    std::vector<Vek> P;
    std::vector<Vek> P1;
    std::vector<Vek> DV;

  private:
    // The slot-k partner of p, or -1 when it lies outside the grid or k is 0
    // or 13.
    int partner(int p, int k) const;
    std::vector<Vek> filtrer(const std::vector<Vek>& a) const;
    std::vector<Vek> mulFil(const std::vector<BlokkRad>& M, const std::vector<Vek>& a) const;
    void krefter();

    int m_width;
    int m_height;
    std::vector<Vek> m_start;
};

}  // namespace referanse
