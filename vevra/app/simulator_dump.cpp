// The text dump that ends every step: the dumped targets of the role table,
// each read back whole into one buffer sized for the largest (a 26 x 3N block
// texture) and written as its file. A file follows its role, so after a step
// "Pos.txt" holds the new positions and "PosFoer.txt" those before the step.
#include <cstdio>
#include <string>
#include <vector>

#include "vevra/app/simulator.h"
#include "vevra/app/simulator_roles.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"

void Simulator::skrivTeksturer() {
    skrivTeksturer(kDumpFolder);
}

bool Simulator::skrivTeksturer(const std::string& folder) {
    // Users, the tests and the scripts wait for this line as the sign of a step.
    printf("Skriver teksturer\n");
    if (!m_dumpFiles) {
        return true;  // skipped on purpose, and said so once
    }
    const int n = m_width * m_height;
    std::vector<float> buffer(kFloatsPerTexel * kBlockWidth * 3 * n);
    bool written = true;
    for (const roles::RoleRow& row : roles::kRoles) {
        if (row.dumpFile == nullptr) {
            continue;
        }
        const int w = roles::textureWidth(row.shape, m_width);
        const int h = roles::textureHeight(row.shape, m_width, m_height);
        const DrawObject* t = m_targets[row.role];
        lesTekstur(t->m_fbo, t->m_attachment, w, h, buffer.data());
        written &= skrivTekstur(folder, row.dumpFile, w, h, buffer.data());
    }
    return written;
}
