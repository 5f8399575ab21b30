// The state cache of a run of passes; see pass_state.h.
#include "vevra/gpu/pass_state.h"

#include <cstring>

#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/tekstur.h"

// Compares each state change a pass asks for with the value last set, and passes on to OpenGL or
// the Cg runtime only those that differ or are not yet known. A run starts with everything
// unknown, so its first pass issues nearly all its calls and later ones only the differences. A
// pass sets its target, program, inputs and viewport, draws, and then calls drew(), which logs the
// target, program and viewport set last. The setters do not check that a run is active, so callers
// must stay between begin() and end().
void PassState::begin() {
    forget();
    m_active = true;
}

void PassState::end() {
    // Fragment stage first: with the vertex stage already fixed-function, that
    // unbinds the pipeline at once, as a pass that disables its program does.
    if (m_fragmentProfile != CG_PROFILE_UNKNOWN) {
        cgGLDisableProfile(m_fragmentProfile);
    }
    if (m_vertexProfile != CG_PROFILE_UNKNOWN) {
        cgGLDisableProfile(m_vertexProfile);
    }
    // Unknown means that the run bound no vertex array, and 0 that none is left bound; neither
    // needs a call.
    if (m_vertexArray != kUnknown && m_vertexArray != 0) {
        glBindVertexArray(0);
    }
    // Comes last, because the tests above read the profiles and the vertex array that it clears.
    forget();
    m_active = false;
}

// Makes the next use of each setting issue its call again. The log, the last target and the last
// pass are kept, and m_viewport keeps its numbers but no longer counts as known.
void PassState::forget() {
    m_fbo = kUnknown;
    m_drawBuffers.clear();
    m_activeUnit = kUnknown;
    // The member initialiser leaves these at 0, which is itself a valid binding; only this fill
    // marks the units as unknown.
    m_unitTextures.fill(kUnknown);
    m_unitEnabled.fill(false);
    m_samplerUnits.clear();
    m_values.clear();
    m_fragmentProgram = nullptr;
    m_vertexProgram = nullptr;
    m_fragmentEnabled = false;
    m_vertexKnown = false;
    m_vertexEnabled = false;
    m_fragmentProfile = CG_PROFILE_UNKNOWN;
    m_vertexProfile = CG_PROFILE_UNKNOWN;
    m_viewportKnown = false;
    m_identityLoaded = false;
    m_vertexArray = kUnknown;
}

// The framebuffer is bound first, since glDrawBuffer acts on the bound one. Two targets that share
// a framebuffer but differ in attachment cost only a glDrawBuffer. The target's address is kept
// for drew(), so it must still exist then.
void PassState::setTarget(const Draw& target) {
    m_target = &target;
    if (m_fbo != target.m_fbo) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.m_fbo);
        m_fbo = target.m_fbo;
    }
    // The draw buffer belongs to the framebuffer object, so it is known per framebuffer.
    auto [entry, added] = m_drawBuffers.try_emplace(target.m_fbo, target.m_attachment);
    if (added || entry->second != target.m_attachment) {
        glDrawBuffer(target.m_attachment);
        entry->second = target.m_attachment;
    }
}

void PassState::useProgram(const CGStruct& pass, bool withVertex) {
    m_pass = &pass;
    m_fragmentProfile = pass.m_fragmentProfile;
    if (m_fragmentProgram != pass.m_fragmentProgram) {
        cgGLBindProgram(pass.m_fragmentProgram);
        m_fragmentProgram = pass.m_fragmentProgram;
    }
    // One flag serves the whole run, whatever the profile, so the passes of a run must share a
    // fragment profile.
    if (!m_fragmentEnabled) {
        cgGLEnableProfile(pass.m_fragmentProfile);
        m_fragmentEnabled = true;
    }

    m_vertexProfile = pass.m_vertexProfile;
    if (withVertex) {
        // m_vertexProgram outlives a stretch without a vertex stage, so a pass that returns to the
        // same program enables the profile but does not bind again.
        if (!m_vertexKnown || !m_vertexEnabled) {
            cgGLEnableProfile(pass.m_vertexProfile);
        }
        if (m_vertexProgram != pass.m_vertexProgram) {
            cgGLBindProgram(pass.m_vertexProgram);
            m_vertexProgram = pass.m_vertexProgram;
        }
    } else if (!m_vertexKnown || m_vertexEnabled) {
        cgGLDisableProfile(pass.m_vertexProfile);
    }
    m_vertexKnown = true;
    m_vertexEnabled = withVertex;
}

void PassState::activeUnit(GLenum unit) {
    if (m_activeUnit != unit) {
        glActiveTextureARB(unit);
        m_activeUnit = unit;
    }
}

void PassState::bindInput(GLenum unit, const Tekstur& texture, CGparameter sampler) {
    // GL_TEXTURE2 gives k = 2; a unit outside the kUnits range makes at() throw.
    const int k = static_cast<int>(unit - GL_TEXTURE0);
    GLuint& bound = m_unitTextures.at(k);
    if (bound != texture.getId()) {
        activeUnit(unit);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture.getId());
        bound = texture.getId();
    }
    // As Tekstur::bind does, once per unit and run, so that a pass leaves the
    // fixed-function state it always left (the step disables them at its end).
    if (!m_unitEnabled.at(k)) {
        activeUnit(unit);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        m_unitEnabled.at(k) = true;
    }
    if (!sampler) {
        return;
    }
    // The runtime hands the sampler the active unit; the texture on that unit is bound above.
    auto [entry, added] = m_samplerUnits.try_emplace(sampler, unit);
    // Only the unit is compared, not the texture: a sampler that stays on its unit gets a new
    // texture through the bind above alone.
    if (added || entry->second != unit) {
        // The steps above may both have been skipped, leaving another unit active.
        activeUnit(unit);
        cgGLSetTextureParameter(sampler, texture.getId());
        entry->second = unit;
    }
}

void PassState::bindInput(GLenum unit, const Draw& target, CGparameter sampler) {
    bindInput(unit, *target.m_tekstur, sampler);
}

// A false answer has already recorded the new value, so the caller must set the parameter at once.
// The count keeps set1f(p, 1) apart from set2f(p, 1, 0), whose stored floats are the same.
bool PassState::holds(CGparameter param, const Value& value) {
    auto [entry, added] = m_values.try_emplace(param, value);
    // Bitwise, so that -0 and 0 count as different values.
    if (!added && entry->second.count == value.count &&
        std::memcmp(entry->second.v.data(), value.v.data(), sizeof value.v) == 0) {
        return true;
    }
    entry->second = value;
    return false;
}

void PassState::set1f(CGparameter param, float x) {
    if (!holds(param, {1, {x, 0.0f}})) {
        cgGLSetParameter1f(param, x);
    }
}

void PassState::set2f(CGparameter param, float x, float y) {
    if (!holds(param, {2, {x, y}})) {
        cgGLSetParameter2f(param, x, y);
    }
}

void PassState::viewport(int x, int y, int width, int height) {
    const std::array<int, 4> wanted = {x, y, width, height};
    if (!m_viewportKnown || m_viewport != wanted) {
        glViewport(x, y, width, height);
        m_viewport = wanted;
        m_viewportKnown = true;
    }
}

void PassState::identityModelView() {
    // Loaded once per run, which holds only while nothing else changes the matrix or the matrix
    // mode during the run.
    if (!m_identityLoaded) {
        glLoadIdentity();
        m_identityLoaded = true;
    }
}

void PassState::bindVertexArray(GLuint vertexArray) {
    if (m_vertexArray != vertexArray) {
        glBindVertexArray(vertexArray);
        m_vertexArray = vertexArray;
    }
}

void PassState::drew() {
    if (m_log != nullptr) {
        // Elements 2 and 3 are the width and height. The record stores bare pointers, so the
        // program and target must outlive the log's use of them.
        m_log->push_back({m_pass, m_target, m_viewport[2], m_viewport[3]});
    }
}
