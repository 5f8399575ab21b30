// A CPU implementation, in double precision, of the implicit step that the
// GPU passes compute: the same springs (every particle to each neighbour
// within two columns and two rows), the same forces and Jacobians, the same
// filtered Jacobi-preconditioned conjugate-gradient solve with a fixed
// iteration count and the same guards (a zero diagonal entry has the
// reciprocal 0; a quotient of the iteration is 0 when either of its terms is
// below 1e-30), and the same damped integration. It is written independently of the
// programs, from the equations, so that a whole GPU step can be checked
// against it.
#pragma once

#include <array>
#include <vector>

namespace reference {

using Vec = std::array<double, 3>;
using Block = std::array<Vec, 3>;  // rows
// Per particle: the diagonal block (slot 0) and the 25 neighbour slots.
using BlockRow = std::array<Block, 26>;

constexpr double kKs = 10000.0;    // N/m
constexpr double kKd = 1e-5;       // N s/m
constexpr double kDt = 0.01;       // s
constexpr double kGravity = 9.81;  // m/s^2 along +z
constexpr double kMass = 1.0;      // kg
constexpr double kVelocityDamping = 0.999;

class Sheet {
  public:
    // The sheet at rest: particle (c, r) at (2c, r, 0), row 0 fixed.
    Sheet(int width, int height);

    void step();

    int width() const { return m_width; }
    int height() const { return m_height; }

    std::vector<Vec> x;
    std::vector<Vec> v;
    // Conjugate-gradient iterations of every step; the GPU step's default,
    // 3 (width + height) / 2, unless set.
    int iterations;

    // What the last step computed, for comparing intermediate targets.
    std::vector<Vec> F;
    std::vector<BlockRow> DFDX;
    std::vector<BlockRow> DFDV;
    std::vector<BlockRow> A;
    std::vector<Vec> b;
    std::vector<Vec> P;
    std::vector<Vec> P1;
    std::vector<Vec> DV;

  private:
    // The slot-k partner of p, or -1 when it lies outside the grid or k is 0
    // or 13.
    int partner(int p, int k) const;
    std::vector<Vec> filtered(const std::vector<Vec>& a) const;
    std::vector<Vec> mulFiltered(const std::vector<BlockRow>& M, const std::vector<Vec>& a) const;
    void forces();

    int m_width;
    int m_height;
    std::vector<Vec> m_start;
};

}  // namespace reference
