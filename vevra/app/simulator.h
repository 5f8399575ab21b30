// The GPU cloth solver: a W x H sheet of particles whose whole state lives in
// float render targets, advanced one implicit step at a time by fragment passes.
//
// Data layout. A vector texture is W x H, one texel per particle (c, r), the
// vector in floats 0..2 of the texel (x, y, z in memory order; the shaders see
// them as blue, green, red). A block texture is 26 x 3N: row 3p + e, column k
// holds row e of the 3x3 block coupling particle p with its partner in slot k
// (column 0: the diagonal block). Slot k in 1..25 is the neighbour
// (c + (k - 1) % 5 - 2, r + (k - 1) / 5 - 2); slot 13 is the particle itself.
//
// Roles. `m_targets` maps a role (F, Pos, DV, r, ...) to the render target that
// currently plays it. Ping-pong passes exchange table entries, never textures,
// so a role name always denotes the current texture of that role.
#pragma once

class CGStruct;
class Tekstur;
class DrawObject;

class Simulator {
  public:
    // Render-target roles, indexed as in `m_targets`; 8 and 23 are unused.
    enum Rolle {
        kF = 0,
        kDFDX = 1,
        kDFDV = 2,
        kPos = 3,
        kVel = 4,
        kPosFoer = 5,
        kVelFoer = 6,
        kA = 7,
        kB = 9,
        kB1 = 10,
        kP = 11,
        kP1 = 12,
        kR1 = 13,
        kR = 14,
        kQS = 15,
        kVar = 16,
        kCTmp = 17,
        kC = 18,
        kDV1 = 19,
        kDV = 20,
        kHalv0 = 21,
        kHalv1 = 22,
        kNullVek = 24,
        kAntallRoller = 25
    };

    // A texel of `Var`; (-1, -1) means "no scalar here", which counts as 1.
    struct Indeks {
        int x;
        int y;
    };
    static constexpr Indeks kIngen = {-1, -1};

    Simulator(int width, int height);

    void step();
    void tegn();

  private:
    int m_width;
    int m_height;
};
