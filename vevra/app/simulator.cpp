// Construction of the simulator, in stages: the programs of every pass, the
// start arrays on the CPU, the textures made from them, and the framebuffers
// with the render targets on them. The role table (simulator_roles.h) says
// which texture each role gets, what it starts with and where it sits, and
// its second list the order in which the textures are made. After
// construction the CPU keeps only handles; the state of the sheet lives in the
// render targets.
#include "simulator.h"

#include <cstddef>
#include <cstdio>
#include <iterator>

#include <GL/glew.h>

#include "vevra/app/simulator_pass_helpers.h"
#include "vevra/app/simulator_programs.h"
#include "vevra/app/simulator_roles.h"
#include "vevra/app/simulator_start.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/gl_entry_points.h"
#include "vevra/gpu/gl_error.h"
#include "vevra/gpu/pass_quad.h"
#include "vevra/gpu/pass_state.h"
#include "vevra/gpu/tekstur.h"

namespace {

constexpr float kStiffness = 10000.0f;  // N/m
constexpr float kDamping = 1e-5f;       // N s/m
constexpr float kTimeStep = 0.01f;      // s

// The solve runs a fixed number of iterations rather than testing a residual,
// so that no scalar is read back during a step. The system couples particles
// up to two columns and rows apart, so each iteration (one product with A)
// carries the solution two cells further; 3 (w + h) / 2 iterations, 30 on the
// 10 x 10 sheet, let it cross the sheet several times over.
int defaultIterations(int width, int height) {
    return 3 * (width + height) / 2;
}

template <std::size_t N>
CGStruct* fragmentProgram(const char* file, const char* entry, const char* const (&names)[N]) {
    return new CGStruct(nullptr, file, nullptr, 0, names, static_cast<int>(N), nullptr, entry);
}

template <std::size_t NV, std::size_t NF>
CGStruct* programPair(const char* vertexFile, const char* vertexEntry,
                      const char* const (&vertexNames)[NV], const char* fragmentFile,
                      const char* fragmentEntry, const char* const (&fragmentNames)[NF]) {
    return new CGStruct(vertexFile, fragmentFile, vertexNames, static_cast<int>(NV), fragmentNames,
                        static_cast<int>(NF), vertexEntry, fragmentEntry);
}

// A program that takes Var coordinates as indA and indB, given none in both:
// a coordinate that no pass has set yet reads as (-1, -1), "no scalar".
CGStruct* withoutVarTexels(CGStruct* program, int indA, int indB) {
    for (const int ind : {indA, indB}) {
        cgGLSetParameter2f(program->m_fragmentParams[ind],
                           static_cast<float>(Simulator::kNoTexel.x),
                           static_cast<float>(Simulator::kNoTexel.y));
    }
    return program;
}

}  // namespace

Simulator::Simulator(int width, int height)
    : m_width(width),
      m_height(height),
      m_ks(kStiffness),
      m_kd(kDamping),
      m_dt(kTimeStep),
      m_iterations(defaultIterations(width, height)),
      m_state(new PassState),
      m_quad(nullptr) {
    // Before the first call through one of them: the buffer of the quad.
    requireGlEntryPoints();
    m_quad = new PassQuad(kPassZ);
    createPrograms();
    // Progress line read by users and the tests, like the spring lines below.
    printf("(%d, %d)\n", m_width, m_height);
    createTextures(startArrays(m_width, m_height));
    createTargets();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// In the order of the program table; each prints its line as it is made.
// linkSparse, mulVekVek and drawResult are made and kept though no pass binds
// them: their files are part of what vevra loads, and reports on, at start-up.
void Simulator::createPrograms() {
    using namespace program;
    m_beregnF =
        programPair("library.cg", "mainVertex1", kMainVertex1, "beregnF.cg", "main", kBeregnF);
    m_beregnDFDX = programPair("library.cg", "mainVertex1", kMainVertex1, "beregnDFDX.cg", "main",
                               kBeregnDFDX);
    m_beregnDFDV = programPair("library.cg", "mainVertex1", kMainVertex1, "beregnDFDV.cg", "main",
                               kBeregnDFDV);
    m_linkSparse = fragmentProgram("linkSparse.cg", "main", kLinkSparse);
    m_itererV0 = fragmentProgram("itererV0.cg", "main", kItererV0);
    m_itererP0 = fragmentProgram("itererP0.cg", "main", kItererP0);
    m_genererA = fragmentProgram("genererA.cg", "main", kGenererA);
    m_mulSMatVekFil = fragmentProgram("library.cg", "mulSMatVekFil", kMulSMatVekFil);
    m_sumVekVek =
        withoutVarTexels(fragmentProgram("library.cg", "sumVekVek", kVekVek), kVvIndA, kVvIndB);
    m_minusVekVek =
        withoutVarTexels(fragmentProgram("library.cg", "minusVekVek", kVekVek), kVvIndA, kVvIndB);
    m_mulVekVek =
        withoutVarTexels(fragmentProgram("library.cg", "mulVekVek", kVekVek), kVvIndA, kVvIndB);
    m_mulIMatVekFil = fragmentProgram("library.cg", "mulIMatVekFil", kMulIMatVekFil);
    m_sumVekVekA = fragmentProgram("library.cg", "sumVekVekA", kSumVekVekA);
    m_genP = fragmentProgram("genererP.cg", "genP", kGenP);
    m_genP1 = fragmentProgram("genererP.cg", "genP1", kGenP);
    m_sumRekke = fragmentProgram("library.cg", "sumRekke", kSumRekke);
    m_halver = fragmentProgram("library.cg", "halver", kHalver);
    m_mulPiksel = fragmentProgram("library.cg", "mulPiksel", kMulPiksel);
    m_kopier = withoutVarTexels(fragmentProgram("library.cg", "kopier", kKopier), kKoIndA, kKoIndB);
    m_filter = fragmentProgram("library.cg", "filter", kFilter);
    m_drawResult =
        new CGStruct("drawResult.cg", nullptr, kDrawResult,
                     static_cast<int>(std::size(kDrawResult)), nullptr, 0, "main", nullptr);
}

namespace {

Tekstur* roleTexture(const roles::RoleRow& row, const StartArrays& start, int width, int height) {
    const int w = roles::textureWidth(row.shape, width);
    const int h = roles::textureHeight(row.shape, width, height);
    const bool block = row.shape == roles::kBlock;
    switch (row.start) {
        case roles::kPositions:
            return new Tekstur(kFloatTekstur, start.positions.data(), w, h);
        case roles::kZero:
            return new Tekstur(kFloatTekstur,
                               block ? start.zeroBlock.data() : start.zeroVector.data(), w, h);
        case roles::kUndefined:
            break;
    }
    return new Tekstur(kFloatTekstur, w, h);
}

}  // namespace

void Simulator::createTextures(const StartArrays& start) {
    const int n = m_width * m_height;
    for (Tekstur*& t : m_tekstur) {
        t = nullptr;
    }
    for (const roles::Made& item : roles::kMakeOrder) {
        switch (item.what) {
            case roles::kRoleTexture:
                m_tekstur[item.role] =
                    roleTexture(*roles::row(item.role), start, m_width, m_height);
                break;
            case roles::kRestLengths:
                m_rest = new Tekstur(kFloatTekstur, start.restLengths.data(), kBlockWidth, n);
                break;
            case roles::kMasses:
                m_masse = new Tekstur(kFloatTekstur, start.masses.data(), m_width, m_height);
                break;
            case roles::kFilter:
                m_S = new Tekstur(kFloatTekstur, start.filter.data(), m_width, 3 * m_height);
                break;
            case roles::kFirstCheck:
                checkGLError("Etter f\xf8rste kvante med teksturer\n");
                break;
            case roles::kLastCheck:
                checkGLError("Etter teksturer");
                break;
        }
    }
}

// All attachments of one framebuffer have the same size, so a pass changes its
// destination within a framebuffer by selecting a draw buffer.
void Simulator::createTargets() {
    glGenFramebuffersEXT(kFramebufferCount, m_fbo);
    checkGLError("Etter FB-gen");

    for (DrawObject*& t : m_targets) {
        t = nullptr;
    }
    for (const roles::RoleRow& row : roles::kRoles) {
        m_targets[row.role] = new DrawObject(m_tekstur[row.role], m_fbo[row.fbo],
                                             GL_COLOR_ATTACHMENT0_EXT + row.attachment);
    }
}

void Simulator::setPassLog(std::vector<PassRecord>* log) {
    m_state->setLog(log);
}

void Simulator::exchange(Role a, Role b) {
    DrawObject* t = m_targets[a];
    m_targets[a] = m_targets[b];
    m_targets[b] = t;
}
