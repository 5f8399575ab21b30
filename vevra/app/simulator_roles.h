// The render-target roles in one table: for each role its framebuffer and
// colour attachment, its shape, what its texture holds at start, and the file
// of the text dump that shows it. The constructor makes the textures and the
// targets from it, and the dump writes its files from it. A second list,
// kMakeOrder, says in which order the constructor makes the textures.
#pragma once

#include "vevra/app/simulator.h"

namespace roles {

// A vector texture is W x H, one texel per particle; a block texture is
// 26 x 3N (simulator.h).
enum Shape { kVector, kBlock };

// kUndefined: no upload; every pass that reads such a role reads it after a
// pass of the same step has written it.
enum Start { kPositions, kZero, kUndefined };

struct RoleRow {
    Simulator::Role role;
    int fbo;         // index into the simulator's framebuffer names
    int attachment;  // GL_COLOR_ATTACHMENT0_EXT + attachment
    Shape shape;
    Start start;
    const char* dumpFile;  // null: not dumped
};

// The dumped roles come first, in the order their files are written: "Vel.txt"
// is written last, and the tests and the users of the dumps wait for it as the
// sign that a step's dump is whole.
inline constexpr RoleRow kRoles[] = {
    {Simulator::kF, 0, 0, kVector, kPositions, "F.txt"},
    {Simulator::kDFDX, 1, 0, kBlock, kZero, "DFDX.txt"},
    {Simulator::kDFDV, 1, 2, kBlock, kZero, "DFDV.txt"},
    {Simulator::kA, 6, 0, kBlock, kZero, "A.txt"},
    {Simulator::kB, 4, 0, kVector, kZero, "b.txt"},
    {Simulator::kB1, 4, 1, kVector, kZero, "b1.txt"},
    {Simulator::kP, 5, 0, kVector, kZero, "P.txt"},
    {Simulator::kP1, 5, 1, kVector, kZero, "P1.txt"},
    {Simulator::kVar, 8, 2, kVector, kZero, "Var.txt"},
    {Simulator::kQS, 7, 2, kVector, kUndefined, "QS.txt"},
    {Simulator::kDV, 9, 1, kVector, kUndefined, "DV.txt"},
    {Simulator::kPosFoer, 2, 1, kVector, kPositions, "PosFoer.txt"},
    {Simulator::kPos, 2, 0, kVector, kPositions, "Pos.txt"},
    {Simulator::kVelFoer, 3, 1, kVector, kZero, "VelFoer.txt"},
    {Simulator::kVel, 3, 0, kVector, kZero, "Vel.txt"},
    {Simulator::kNullVek, 0, 1, kVector, kZero, nullptr},
    {Simulator::kR1, 7, 0, kVector, kUndefined, nullptr},
    {Simulator::kR, 7, 1, kVector, kUndefined, nullptr},
    {Simulator::kCTmp, 8, 0, kVector, kUndefined, nullptr},
    {Simulator::kC, 8, 1, kVector, kUndefined, nullptr},
    {Simulator::kDV1, 9, 0, kVector, kUndefined, nullptr},
    {Simulator::kHalv0, 10, 0, kVector, kUndefined, nullptr},
    {Simulator::kHalv1, 10, 1, kVector, kUndefined, nullptr},
};

// The row of a role, or null for a role without one.
constexpr const RoleRow* row(Simulator::Role role) {
    for (const RoleRow& r : kRoles) {
        if (r.role == role) {
            return &r;
        }
    }
    return nullptr;
}

// What the constructor makes, in the order it makes it: the texture of every
// role, the three input textures, and the OpenGL error checks between them.
// The order is the one vevra has always had, which its console shows line by
// line ("Binder en tekstur som er WxH"); a driver that cannot make a block
// texture is reported at the check after DFDX, after DFDV, or at the last.
enum Making { kRoleTexture, kRestLengths, kMasses, kFilter, kFirstCheck, kLastCheck };
struct Made {
    Making what;
    Simulator::Role role;  // of a kRoleTexture; kRoleCount for the others
};
constexpr Made texture(Simulator::Role role) {
    return {kRoleTexture, role};
}
inline constexpr Made kRestTexture = {kRestLengths, Simulator::kRoleCount};
inline constexpr Made kMasseTexture = {kMasses, Simulator::kRoleCount};
inline constexpr Made kSTexture = {kFilter, Simulator::kRoleCount};
inline constexpr Made kCheckFirst = {kFirstCheck, Simulator::kRoleCount};
inline constexpr Made kCheckLast = {kLastCheck, Simulator::kRoleCount};

inline constexpr Made kMakeOrder[] = {
    texture(Simulator::kF),
    kRestTexture,
    texture(Simulator::kDFDX),
    kCheckFirst,
    texture(Simulator::kDFDV),
    kCheckFirst,
    texture(Simulator::kPos),
    texture(Simulator::kVel),
    texture(Simulator::kPosFoer),
    texture(Simulator::kVelFoer),
    texture(Simulator::kB),
    texture(Simulator::kB1),
    texture(Simulator::kA),
    kMasseTexture,
    kSTexture,
    texture(Simulator::kNullVek),
    texture(Simulator::kP),
    texture(Simulator::kP1),
    texture(Simulator::kR1),
    texture(Simulator::kR),
    texture(Simulator::kQS),
    texture(Simulator::kDV1),
    texture(Simulator::kDV),
    texture(Simulator::kCTmp),
    texture(Simulator::kC),
    texture(Simulator::kVar),
    texture(Simulator::kHalv0),
    texture(Simulator::kHalv1),
    kCheckLast,
};

// Every role of the table is made exactly once, and nothing else is.
constexpr bool makesEveryRoleOnce() {
    for (const Made& m : kMakeOrder) {
        if (m.what == kRoleTexture && row(m.role) == nullptr) {
            return false;
        }
    }
    for (const RoleRow& r : kRoles) {
        int made = 0;
        for (const Made& m : kMakeOrder) {
            made += m.what == kRoleTexture && m.role == r.role;
        }
        if (made != 1) {
            return false;
        }
    }
    return true;
}
static_assert(makesEveryRoleOnce(), "kMakeOrder must make the texture of every role once");

inline int textureWidth(Shape shape, int width) {
    return shape == kBlock ? Simulator::kBlockWidth : width;
}

inline int textureHeight(Shape shape, int width, int height) {
    return shape == kBlock ? 3 * width * height : height;
}

}  // namespace roles
