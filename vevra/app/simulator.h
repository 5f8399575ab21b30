// The GPU cloth solver: a W x H sheet of particles whose whole state lives in
// float render targets, advanced one linearised backward-Euler step at a time
// by fragment passes. Each step solves
//
//   (M - h dF/dv - h^2 dF/dx) a = F + h (dF/dx) v
//
// with a filtered, Jacobi-preconditioned conjugate-gradient method, then sets
// v' = 0.999 v + h a and x' = x + h v'. Nothing is read back during a step.
//
// Data layout. A vector texture is W x H, one texel per particle (c, r), the
// vector in floats 0..2 of the texel (x, y, z in memory order). A block
// texture is 26 x 3N: row 3p + e, column k holds row e of the 3x3 block that
// couples particle p with its partner in slot k, column 0 the diagonal block.
// Slot k in 1..25 is the neighbour (c + (k - 1) % 5 - 2, r + (k - 1) / 5 - 2);
// slot 13 is the particle itself and never a partner.
//
// Scalars of the solver live one per texel of `Var`, written into all four
// floats of the texel: (0, 0) delta0, (0, 1) and (0, 2) the newest and the
// previous delta, (0, 3) the reciprocal of the step length alpha.
//
// Roles. `m_targets` maps a role (F, Pos, DV, r, ...) to the render target that
// currently plays it. Ping-pong passes exchange table entries, never textures,
// so a role name always denotes the current texture of that role.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class CGStruct;
namespace program {
struct ForceParams;
}
struct StartArrays;
class Tekstur;
class DrawObject;
class PassQuad;
class PassState;
struct PassRecord;

class Simulator {
  public:
    // Render-target roles, indexed as in `m_targets`; 8 and 23 are unused.
    enum Role {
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
        kRoleCount = 25
    };

    // A texel of `Var`; kNoTexel stands for the value 1 in a scale factor.
    struct VarTexel {
        int x;
        int y;
    };
    static constexpr VarTexel kNoTexel = {-1, -1};

    // kg, the mass of every particle: the mass texture holds it. The force
    // program weighs each particle with a constant of its own, which a test
    // keeps equal to this one.
    static constexpr float kMass = 1.0f;

    // Columns of a block texture: the diagonal and the 25 neighbour slots.
    static constexpr int kBlockWidth = 26;
    static constexpr int kFramebufferCount = 20;

    // The square sheets that vevra and its tools are asked for: from 4 x 4 (on
    // 2 x 2 and 3 x 3 the GPU step diverges within 21 and 2 steps) up to
    // 64 x 64, the largest the step benchmark runs, whose 26 x 12288 block
    // textures lie within the 16384 texels a side of Mesa's software renderer.
    static constexpr int kSmallestGrid = 4;
    static constexpr int kLargestGrid = 64;
    // The most conjugate-gradient iterations a step may be asked for: more
    // than the 3N unknowns of every sheet up to 57 x 57, where exact arithmetic
    // would have converged, and a step of some 150,000 passes.
    static constexpr int kMostIterations = 10000;

    // Needs the window's OpenGL context and the texture-name pool.
    Simulator(int width, int height);

    // One time step of m_dt; ends with the text dump. Expects the window's
    // framebuffer bound and leaves it bound.
    void step();
    // The particles of the role Pos as points, under the current camera.
    void tegn();
    // The fifteen dumps into ut-filer/, or into `folder` (ending with a '/').
    // Each says "Skriver teksturer", the sign of a step, also when the files
    // are skipped; the second says whether every file it was to write was
    // written (each one that was not is reported).
    void skrivTeksturer();
    bool skrivTeksturer(const std::string& folder);
    // On by default; the step benchmark turns it off to time the passes alone.
    void setDumpEnabled(bool enabled) { m_dumpEnabled = enabled; }
    // From now on the dumps write no files: the program has said once that
    // their folder cannot take them.
    void skipDumpFiles() { m_dumpFiles = false; }
    // While set, every pass of a step is recorded there; the step benchmark
    // replays them with a trivial program.
    void setPassLog(std::vector<PassRecord>* log);
    // The springs' stiffness (N/m) and damping (N s/m) from the next step on;
    // the sheet's own are too stiff and too weakly damped for a test to see
    // each term of the force alone.
    void setSpringConstants(float ks, float kd) {
        m_ks = ks;
        m_kd = kd;
    }

    // Conjugate-gradient iterations of every later step's solve; the default
    // is 3 (W + H) / 2, 30 on the 10 x 10 sheet.
    void setIterations(int iterations) { m_iterations = iterations; }
    int iterations() const { return m_iterations; }

    // How the passes draw their quad: from a vertex buffer, the default and the cheaper, or
    // between glBegin and glEnd, the reference whose bits a test holds the buffer to.
    enum class QuadDraw { Buffered, Immediate };
    void setQuadDraw(QuadDraw draw) { m_quadDraw = draw; }

    // The passes. They expect the orthographic unit square on the projection
    // stack, the model-view matrix current and the depth test off, as `step`
    // sets them up. Each leaves no program bound.
    void genererP(DrawObject* targetP, DrawObject* targetP1, DrawObject* matrix, int width,
                  int height);
    void kopierVek(DrawObject* target, DrawObject* source, int width, int height);
    void filtrer(DrawObject* target, DrawObject* source, Tekstur* S, int width, int height);
    void sumVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                   VarTexel indA, VarTexel indB);
    void minusVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                     VarTexel indA, VarTexel indB);
    void sumVekVekA(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height,
                    float faktor);
    void mulIMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S, DrawObject* vector,
                       int width, int height, float faktor);
    void mulSMatVekFil(DrawObject* target, DrawObject* matrix, Tekstur* S, DrawObject* vector,
                       int width, int height, float faktor);
    void dotVekVek(DrawObject* target, DrawObject* v0, DrawObject* v1, int width, int height, int x,
                   int y, VarTexel indA, VarTexel indB);
    void sumRekke();

    DrawObject* target(Role role) const { return m_targets[role]; }
    Tekstur* rest() const { return m_rest; }
    Tekstur* masse() const { return m_masse; }
    Tekstur* S() const { return m_S; }
    unsigned int fbo(int i) const { return m_fbo[i]; }

  private:
    // The stages of construction.
    void createPrograms();
    void createTextures(const StartArrays& start);
    void createTargets();

    // One quad over the viewport, inside a run of passes.
    void drawQuad();
    void beregnKrefter();
    // One of the three force passes into target, whose size is width x height.
    void forcePass(CGStruct& program, const program::ForceParams& at, Role target, int width,
                   int height);
    // Where the newest and the previous delta of the method stand in Var; they
    // change places once an iteration.
    struct Deltas {
        VarTexel newest;
        VarTexel previous;
    };
    // The stages of the solve (simulator_step.cpp).
    void solve();
    void assembleSystem();
    void rightHandSide();
    void preconditioner();
    void startIterate(const Deltas& deltas);
    void iterate(Deltas& deltas);
    void filterSolution();
    void integrer();
    void exchange(Role a, Role b);
    // The shape of most passes (simulator_passes.cpp).
    struct PassInput;
    void vectorPass(const CGStruct& program, DrawObject* target,
                    std::initializer_list<PassInput> inputs, int sizeParam, int width, int height,
                    const std::function<void()>& setRest);
    // The vector pass shape shared by sumVekVek and minusVekVek.
    void scaledVectorPass(CGStruct* vekVek, DrawObject* target, DrawObject* v0, DrawObject* v1,
                          int width, int height, VarTexel indA, VarTexel indB);

    int m_width;
    int m_height;
    float m_ks;  // N/m
    float m_kd;  // N s/m
    float m_dt;  // s
    int m_iterations;

    CGStruct* m_beregnF;
    CGStruct* m_beregnDFDX;
    CGStruct* m_beregnDFDV;
    CGStruct* m_linkSparse;
    CGStruct* m_itererV0;
    CGStruct* m_itererP0;
    CGStruct* m_genererA;
    CGStruct* m_mulSMatVekFil;
    CGStruct* m_sumVekVek;
    CGStruct* m_minusVekVek;
    CGStruct* m_mulVekVek;
    CGStruct* m_mulIMatVekFil;
    CGStruct* m_sumVekVekA;
    CGStruct* m_genP;
    CGStruct* m_genP1;
    CGStruct* m_sumRekke;
    CGStruct* m_halver;
    CGStruct* m_mulPiksel;
    CGStruct* m_kopier;
    CGStruct* m_filter;
    CGStruct* m_drawResult;

    Tekstur* m_rest;
    Tekstur* m_masse;
    Tekstur* m_S;
    Tekstur* m_tekstur[kRoleCount];

    unsigned int m_fbo[kFramebufferCount];  // framebuffer names
    DrawObject* m_targets[kRoleCount];

    // The bindings of the passes; a step is one run. Lives until the process ends.
    PassState* m_state;
    // The quad the passes draw; lives until the process ends.
    PassQuad* m_quad;
    QuadDraw m_quadDraw = QuadDraw::Buffered;
    std::vector<float> m_posBuffer;
    bool m_dumpEnabled = true;
    bool m_dumpFiles = true;
};
