// The spring constants of every kind, read from the tunables once per force
// evaluation: the rows that form a spring's blocks look its constants up by
// the kind its state keeps, without a call for every spring.
#pragma once

#include "lintor/physics/constants.h"
#include "lintor/physics/tunables.h"

class KindConstants {
  public:
    // constantsFor of every kind, as the tunables are now.
    KindConstants() {
        byKind_[STRETCH] = constantsFor(STRETCH);
        byKind_[BEND] = constantsFor(BEND);
        byKind_[SHEAR] = constantsFor(SHEAR);
    }
    // constantsFor(kind) as read at construction: zero for a kind that is
    // none of the three.
    SpringConstants operator()(int kind) const {
        return static_cast<unsigned>(kind) < kKinds ? byKind_[kind] : SpringConstants{0.0, 0.0};
    }

  private:
    static constexpr unsigned kKinds = 3;
    SpringConstants byKind_[kKinds];
};
