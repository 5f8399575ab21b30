// Construction of the simulator: the programs of every pass, the input
// textures (rest lengths, masses, filter), the render targets and their
// framebuffers. After construction the CPU keeps only handles; the state of
// the sheet lives in the render targets.
#include "simulator.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include <GL/glew.h>

#include "vevra/app/simulator_programs.h"
#include "vevra/gpu/cg_struct.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/gl_error.h"
#include "vevra/gpu/pass_state.h"
#include "vevra/gpu/tekstur.h"

namespace {

constexpr float kStivhet = 10000.0f;  // N/m
constexpr float kDemping = 1e-5f;     // N s/m
constexpr float kTidssteg = 0.01f;    // s
constexpr float kAvstandX = 2.0f;     // m between columns
constexpr float kAvstandY = 1.0f;     // m between rows
constexpr int kNaboSlots = 25;
constexpr int kSelvSlot = 13;

template <std::size_t N>
CGStruct* fragmentProgram(const char* fil, const char* entry, const char* const (&navn)[N]) {
    return new CGStruct(nullptr, fil, nullptr, 0, navn, static_cast<int>(N), nullptr, entry);
}

template <std::size_t NV, std::size_t NF>
CGStruct* programPar(const char* vertexFil, const char* vertexEntry,
                     const char* const (&vertexNavn)[NV], const char* fragmentFil,
                     const char* fragmentEntry, const char* const (&fragmentNavn)[NF]) {
    return new CGStruct(vertexFil, fragmentFil, vertexNavn, static_cast<int>(NV), fragmentNavn,
                        static_cast<int>(NF), vertexEntry, fragmentEntry);
}

// Where each render target sits: its framebuffer and colour attachment.
struct Plassering {
    Simulator::Rolle rolle;
    int fbo;
    int attachment;
};

constexpr Plassering kPlasseringer[] = {
    {Simulator::kF, 0, 0},       {Simulator::kDFDX, 1, 0},    {Simulator::kDFDV, 1, 2},
    {Simulator::kPos, 2, 0},     {Simulator::kVel, 3, 0},     {Simulator::kPosFoer, 2, 1},
    {Simulator::kVelFoer, 3, 1}, {Simulator::kA, 6, 0},       {Simulator::kB, 4, 0},
    {Simulator::kB1, 4, 1},      {Simulator::kP, 5, 0},       {Simulator::kP1, 5, 1},
    {Simulator::kR1, 7, 0},      {Simulator::kR, 7, 1},       {Simulator::kQS, 7, 2},
    {Simulator::kVar, 8, 2},     {Simulator::kCTmp, 8, 0},    {Simulator::kC, 8, 1},
    {Simulator::kDV1, 9, 0},     {Simulator::kDV, 9, 1},      {Simulator::kHalv0, 10, 0},
    {Simulator::kHalv1, 10, 1},  {Simulator::kNullVek, 0, 1},
};

}  // namespace

Simulator::Simulator(int width, int height)
    : m_width(width),
      m_height(height),
      m_ks(kStivhet),
      m_kd(kDemping),
      m_dt(kTidssteg),
      m_state(new PassState) {
    using namespace program;
    m_beregnF =
        programPar("library.cg", "mainVertex1", kMainVertex1, "beregnF.cg", "main", kBeregnF);
    m_beregnDFDX =
        programPar("library.cg", "mainVertex1", kMainVertex1, "beregnDFDX.cg", "main", kBeregnDFDX);
    m_beregnDFDV =
        programPar("library.cg", "mainVertex1", kMainVertex1, "beregnDFDV.cg", "main", kBeregnDFDV);
    m_linkSparse = fragmentProgram("linkSparse.cg", "main", kLinkSparse);
    m_itererV0 = fragmentProgram("itererV0.cg", "main", kItererV0);
    m_itererP0 = fragmentProgram("itererP0.cg", "main", kItererP0);
    m_genererA = fragmentProgram("genererA.cg", "main", kGenererA);
    m_mulSMatVekFil = fragmentProgram("library.cg", "mulSMatVekFil", kMulSMatVekFil);
    m_sumVekVek = fragmentProgram("library.cg", "sumVekVek", kVekVek);
    m_minusVekVek = fragmentProgram("library.cg", "minusVekVek", kVekVek);
    m_mulVekVek = fragmentProgram("library.cg", "mulVekVek", kVekVek);
    m_mulIMatVekFil = fragmentProgram("library.cg", "mulIMatVekFil", kMulIMatVekFil);
    m_sumVekVekA = fragmentProgram("library.cg", "sumVekVekA", kSumVekVekA);
    m_genP = fragmentProgram("genererP.cg", "genP", kGenP);
    m_genP1 = fragmentProgram("genererP.cg", "genP1", kGenP);
    m_sumRekke = fragmentProgram("library.cg", "sumRekke", kSumRekke);
    m_halver = fragmentProgram("library.cg", "halver", kHalver);
    m_mulPiksel = fragmentProgram("library.cg", "mulPiksel", kMulPiksel);
    m_kopier = fragmentProgram("library.cg", "kopier", kKopier);
    m_filter = fragmentProgram("library.cg", "filter", kFilter);
    m_drawResult =
        new CGStruct("drawResult.cg", nullptr, kDrawResult,
                     static_cast<int>(std::size(kDrawResult)), nullptr, 0, "main", nullptr);

    printf("(%d, %d)\n", m_width, m_height);

    const int n = m_width * m_height;
    const int blokkHoeyde = 3 * n;
    std::vector<float> posisjoner(kFloatsPerTexel * n, 0.0f);
    std::vector<float> restLengder(kFloatsPerTexel * kBlokkBredde * n, 0.0f);
    std::vector<float> masser(kFloatsPerTexel * n, kMasse);
    std::vector<float> filter(kFloatsPerTexel * 3 * n, 0.0f);
    std::vector<float> nullVektor(kFloatsPerTexel * n, 0.0f);
    std::vector<float> nullBlokk(kFloatsPerTexel * kBlokkBredde * blokkHoeyde, 0.0f);

    // Row 0 hangs fixed: its filter blocks stay zero, every other is the identity.
    for (int r = 1; r < m_height; ++r) {
        for (int c = 0; c < m_width; ++c) {
            for (int e = 0; e < 3; ++e) {
                const int texel = (3 * r + e) * m_width + c;
                filter[kFloatsPerTexel * texel + e] = 1.0f;
            }
        }
    }

    for (int r = 0; r < m_height; ++r) {
        for (int c = 0; c < m_width; ++c) {
            float* t = &posisjoner[kFloatsPerTexel * (r * m_width + c)];
            t[0] = kAvstandX * c;
            t[1] = kAvstandY * r;
            t[2] = 0.0f;
            t[3] = 1.0f;
        }
    }

    for (int p = 0; p < n; ++p) {
        const int c = p % m_width;
        const int r = p / m_width;
        for (int k = 1; k <= kNaboSlots; ++k) {
            const int dx = (k - 1) % 5 - 2;
            const int dy = (k - 1) / 5 - 2;
            const int qc = c + dx;
            const int qr = r + dy;
            if (qc < 0 || qc >= m_width || qr < 0 || qr >= m_height || k == kSelvSlot) {
                continue;
            }
            printf("Sjekker avstand mellom (%d, %d) og (%d, %d) med offset (%d, %d)\n", c, r, qc,
                   qr, dx, dy);
            const float* a = &posisjoner[kFloatsPerTexel * p];
            const float* b = &posisjoner[kFloatsPerTexel * (qr * m_width + qc)];
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float d = b[i] - a[i];
                sum = sum + d * d;
            }
            const float lengde = std::sqrt(sum);
            float* t = &restLengder[kFloatsPerTexel * (p * kBlokkBredde + k)];
            t[0] = lengde;
            t[1] = lengde;
            t[2] = lengde;
            t[3] = static_cast<float>(k);
        }
    }

    for (Tekstur*& t : m_tekstur) {
        t = nullptr;
    }
    m_tekstur[kF] = new Tekstur(kFloatTekstur, posisjoner.data(), m_width, m_height);
    m_rest = new Tekstur(kFloatTekstur, restLengder.data(), kBlokkBredde, n);
    m_tekstur[kDFDX] = new Tekstur(kFloatTekstur, nullBlokk.data(), kBlokkBredde, blokkHoeyde);
    checkGLError("Etter f\xf8rste kvante med teksturer\n");
    m_tekstur[kDFDV] = new Tekstur(kFloatTekstur, nullBlokk.data(), kBlokkBredde, blokkHoeyde);
    checkGLError("Etter f\xf8rste kvante med teksturer\n");
    m_tekstur[kPos] = new Tekstur(kFloatTekstur, posisjoner.data(), m_width, m_height);
    m_tekstur[kVel] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    m_tekstur[kPosFoer] = new Tekstur(kFloatTekstur, posisjoner.data(), m_width, m_height);
    m_tekstur[kVelFoer] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    m_tekstur[kB] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    m_tekstur[kB1] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    m_tekstur[kA] = new Tekstur(kFloatTekstur, nullBlokk.data(), kBlokkBredde, blokkHoeyde);
    m_masse = new Tekstur(kFloatTekstur, masser.data(), m_width, m_height);
    m_S = new Tekstur(kFloatTekstur, filter.data(), m_width, 3 * m_height);
    m_tekstur[kNullVek] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    m_tekstur[kP] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    m_tekstur[kP1] = new Tekstur(kFloatTekstur, nullVektor.data(), m_width, m_height);
    for (Rolle rolle : {kR1, kR, kQS, kDV1, kDV, kCTmp, kC, kVar, kHalv0, kHalv1}) {
        m_tekstur[rolle] = new Tekstur(kFloatTekstur, m_width, m_height);
    }
    checkGLError("Etter teksturer");

    glGenFramebuffersEXT(kAntallFbo, m_fbo);
    checkGLError("Etter FB-gen");

    for (DrawObject*& t : m_targets) {
        t = nullptr;
    }
    for (const Plassering& p : kPlasseringer) {
        m_targets[p.rolle] = new DrawObject(m_tekstur[p.rolle], m_fbo[p.fbo],
                                            GL_COLOR_ATTACHMENT0_EXT + p.attachment);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void Simulator::bytt(Rolle a, Rolle b) {
    DrawObject* t = m_targets[a];
    m_targets[a] = m_targets[b];
    m_targets[b] = t;
}
