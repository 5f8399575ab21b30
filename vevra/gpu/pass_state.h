// PassState: the OpenGL state that a run of passes sets, remembered so that
// each pass issues only the calls that change something.
//
// A step is some five hundred passes over targets of a few hundred texels,
// and most of the state calls around each draw set what is already set: the
// scalar-product passes run one program over and over, vector passes hand the
// same sizes to every program, inputs stay on their units. Each such call
// still costs the software renderer something (a program bind changes the
// pipeline's stage, an upload dirties the program's constants). What
// it cannot save is the framebuffer or draw-buffer change of nearly every
// pass: llvmpipe ends and rasterises its scene there (docs/performance.md,
// "vevra's step benchmark", gives what that costs).
//
// What is remembered holds only while nobody else touches the state, so it is
// kept between begin() and end() (a PassScope) and forgotten at both ends;
// inside a run every binding of the passes goes through this object.
//
// A run leaves programs and profiles of both stages unbound, as a pass that
// disables its program after drawing does, and the vertex array object 0
// bound, so that fixed-function drawing works after it.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include <GL/glew.h>

#include "vevra/cgrt/cg_runtime.h"

class CGStruct;
class Draw;
class Tekstur;

// One draw of a run: its program, the target it drew into and the viewport it
// covered.
struct PassRecord {
    const CGStruct* program;
    const Draw* target;
    int width;
    int height;
};

class PassState {
  public:
    bool active() const { return m_active; }
    // Forgets all it knew and starts remembering.
    void begin();
    // Disables the programs of both stages, binds vertex array object 0 if
    // the run bound another, and forgets all it knew.
    void end();

    // The target's framebuffer bound, its attachment the draw buffer.
    void setTarget(const Draw& target);
    // The fragment program of pass, and its vertex program if withVertex;
    // otherwise the vertex stage runs fixed-function.
    void useProgram(const CGStruct& pass, bool withVertex);
    // texture bound on unit (GL_TEXTURE0 + k) and handed to sampler.
    void bindInput(GLenum unit, const Tekstur& texture, CGparameter sampler);
    void bindInput(GLenum unit, const Draw& target, CGparameter sampler);
    void set1f(CGparameter param, float x);
    void set2f(CGparameter param, float x, float y);
    void viewport(int x, int y, int width, int height);
    // Loads the identity onto the model-view matrix, which must be current.
    void identityModelView();
    // The vertex array object that the next draws take their vertices from.
    void bindVertexArray(GLuint vertexArray);

    // Each pass says so after its draw; while a log is set, the draw is
    // recorded there (the step benchmark replays a step's passes from it).
    void drew();
    void setLog(std::vector<PassRecord>* log) { m_log = log; }

  private:
    // Texture units the passes use.
    static constexpr int kUnits = 4;
    static constexpr GLuint kUnknown = ~0u;

    struct Value {
        int count;
        std::array<float, 2> v;
    };

    void forget();
    void activeUnit(GLenum unit);
    // Whether param already holds value; if not, remembers it as held.
    bool holds(CGparameter param, const Value& value);

    bool m_active = false;
    GLuint m_fbo = kUnknown;
    std::unordered_map<GLuint, GLenum> m_drawBuffers;  // per framebuffer
    GLenum m_activeUnit = kUnknown;
    std::array<GLuint, kUnits> m_unitTextures{};
    std::array<bool, kUnits> m_unitEnabled{};  // the rectangle target, known to be enabled
    std::unordered_map<CGparameter, GLenum> m_samplerUnits;
    std::unordered_map<CGparameter, Value> m_values;
    CGprogram m_fragmentProgram = nullptr;  // null: not known
    CGprogram m_vertexProgram = nullptr;
    bool m_fragmentEnabled = false;
    bool m_vertexKnown = false;  // m_vertexEnabled holds
    bool m_vertexEnabled = false;
    CGprofile m_fragmentProfile = CG_PROFILE_UNKNOWN;  // of the programs used in the run
    CGprofile m_vertexProfile = CG_PROFILE_UNKNOWN;
    std::array<int, 4> m_viewport{};
    bool m_viewportKnown = false;
    bool m_identityLoaded = false;
    GLuint m_vertexArray = kUnknown;
    const Draw* m_target = nullptr;    // of the last setTarget
    const CGStruct* m_pass = nullptr;  // of the last useProgram
    std::vector<PassRecord>* m_log = nullptr;
};

// A run of passes: begins the state's run unless one is running already, and
// ends it at the end of the scope that began it.
class PassScope {
  public:
    explicit PassScope(PassState& state) : m_state(state), m_outer(state.active()) {
        if (!m_outer) {
            m_state.begin();
        }
    }
    ~PassScope() {
        if (!m_outer) {
            m_state.end();
        }
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

  private:
    PassState& m_state;
    bool m_outer;
};
