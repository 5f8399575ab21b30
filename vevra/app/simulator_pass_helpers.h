// Small pieces shared by the passes: what they clear, setting sizes and Var
// coordinates on a program, and the texture barrier a pass needs when it reads a texture that
// is attached to the framebuffer it draws into.
#pragma once

#include <initializer_list>

#include <GL/glew.h>

#include "vevra/app/simulator.h"
#include "vevra/cgrt/cg_runtime.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/pass_state.h"

// What a pass that clears its target clears. The force passes clear the
// stencil as well, as they always have, though no target has a stencil (or a
// depth) attachment.
constexpr GLbitfield kPassClear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
constexpr GLbitfield kForcePassClear = kPassClear | GL_STENCIL_BUFFER_BIT;

// Depth of the passes' quad and of sumRekke's line; inside the unit cube of the projection.
constexpr float kPassZ = -0.5f;

inline void setSize(PassState& state, CGparameter param, int width, int height) {
    state.set2f(param, static_cast<float>(width), static_cast<float>(height));
}

// A Var coordinate as the programs take it; kNoTexel, (-1, -1), means "no scalar".
inline void setVarTexel(PassState& state, CGparameter param, Simulator::VarTexel ind) {
    state.set2f(param, static_cast<float>(ind.x), static_cast<float>(ind.y));
}

// Reading a texture attached to the bound framebuffer, even on another
// attachment, may see stale texels of the previous pass without a barrier.
inline void barrierIfFeedback(const Draw* target, std::initializer_list<const Draw*> inputs) {
    for (const Draw* input : inputs) {
        if (input->m_fbo == target->m_fbo) {
            glTextureBarrier();
            return;
        }
    }
}
