// The text dump that ends every step: fifteen targets, each read back whole
// into one buffer sized for the largest (a 26 x 3N block texture) and written
// as "<role>.txt". A file follows its role, so after a step "Pos.txt" holds
// the new positions and "PosFoer.txt" those before the step.
#include <cstdio>
#include <vector>

#include "vevra/app/simulator.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"

namespace {

struct Dump {
    const char* fil;
    Simulator::Rolle rolle;
    bool blokk;  // 26 x 3N rather than W x H
};

constexpr Dump kDumper[] = {
    {"F.txt", Simulator::kF, false},      {"DFDX.txt", Simulator::kDFDX, true},
    {"DFDV.txt", Simulator::kDFDV, true}, {"A.txt", Simulator::kA, true},
    {"b.txt", Simulator::kB, false},      {"b1.txt", Simulator::kB1, false},
    {"P.txt", Simulator::kP, false},      {"P1.txt", Simulator::kP1, false},
    {"Var.txt", Simulator::kVar, false},  {"QS.txt", Simulator::kQS, false},
    {"DV.txt", Simulator::kDV, false},    {"PosFoer.txt", Simulator::kPosFoer, false},
    {"Pos.txt", Simulator::kPos, false},  {"VelFoer.txt", Simulator::kVelFoer, false},
    {"Vel.txt", Simulator::kVel, false},
};

}  // namespace

void Simulator::skrivTeksturer() {
    printf("Skriver teksturer\n");
    const int n = m_width * m_height;
    std::vector<float> buffer(kFloatsPerTexel * kBlokkBredde * 3 * n);
    for (const Dump& d : kDumper) {
        const int w = d.blokk ? kBlokkBredde : m_width;
        const int h = d.blokk ? 3 * n : m_height;
        const DrawObject* t = m_targets[d.rolle];
        lesTekstur(t->m_fbo, t->m_attachment, w, h, buffer.data());
        skrivTekstur(d.fil, w, h, buffer.data());
    }
}
