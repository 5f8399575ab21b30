// The measures in double precision over the floats read back. A NaN anywhere is kept as the
// measure it falls into, so whoever grades the run sees it.
#include "sheet_measures.h"

#include <cmath>

#include "vevra/app/simulator_start.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"

namespace run {

namespace {

// A spring reaches this many columns and rows (the 5 x 5 neighbour slots).
constexpr int kReach = 2;

// A comparison with NaN is false, so a NaN value needs its own test to get in. Once `largest` is
// NaN no later number exceeds it, so it stays to the end of the loop.
void keepLargest(double& largest, double value) {
    if (std::isnan(value) || value > largest) {
        largest = value;
    }
}

// The length of floats 0 to 2 of every texel, as one vector.
double norm(const std::vector<float>& texels) {
    double sum = 0.0;
    for (size_t t = 0; t < texels.size(); t += kFloatsPerTexel) {
        for (int e = 0; e < 3; ++e) {
            // The product is taken in double, so large floats do not overflow when squared.
            sum += double(texels[t + e]) * texels[t + e];
        }
    }
    return std::sqrt(sum);
}

double distance(const float* a, const double* b) {
    double sum = 0.0;
    for (int e = 0; e < 3; ++e) {
        const double d = a[e] - b[e];
        sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace

std::vector<float> readRole(Simulator& sim, Simulator::Role role, int width, int height) {
    std::vector<float> texels(kFloatsPerTexel * width * height);
    const DrawObject* target = sim.target(role);
    lesTekstur(target->m_fbo, target->m_attachment, width, height, texels.data());
    return texels;
}

SheetMeasures::SheetMeasures(int width, int height)
    : m_width(width),
      m_height(height),
      m_startCentre{kSpacingX * (width - 1) / 2.0, kSpacingY * (height - 1) / 2.0, 0.0} {
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // Each spring once, towards the later particles.
            for (int dy = 0; dy <= kReach; ++dy) {
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const int qc = c + dx;
                    const int qr = r + dy;
                    // In the particle's own row only columns to the right count, since the pair to
                    // the left was added from that side. Rows never run backwards, so `qr` needs
                    // no lower bound. Corner (0, 0) of a 10 x 10 sheet adds 8 springs, an inner
                    // particle 12.
                    if ((dy == 0 && dx <= 0) || qc < 0 || qc >= width || qr >= height) {
                        continue;
                    }
                    // Never 0, as the particle itself was skipped, so measure() can divide by it.
                    const double rest = std::hypot(double(kSpacingX) * dx, double(kSpacingY) * dy);
                    m_springs.push_back({r * width + c, qr * width + qc, rest});
                }
            }
        }
    }
}

StepMeasures SheetMeasures::measure(Simulator& sim) const {
    const std::vector<float> x = readRole(sim, Simulator::kPos, m_width, m_height);
    const std::vector<float> v = readRole(sim, Simulator::kVel, m_width, m_height);
    StepMeasures m;
    m.residual = norm(readRole(sim, Simulator::kR, m_width, m_height));
    const double b = norm(readRole(sim, Simulator::kB, m_width, m_height));
    // A zero `b` would otherwise give 0 / 0, a NaN that gradedMeasures() turns into infinity.
    m.relativeResidual = b > 0.0 ? m.residual / b : 0.0;
    const double zero[3] = {0.0, 0.0, 0.0};
    // Texel `p` is particle r * width + c, the same numbering the springs use.
    for (size_t p = 0; p < x.size() / kFloatsPerTexel; ++p) {
        keepLargest(m.fastestSpeed, distance(&v[kFloatsPerTexel * p], zero));
        keepLargest(m.farthestDistance, distance(&x[kFloatsPerTexel * p], m_startCentre.data()));
    }
    for (const Spring& s : m_springs) {
        double end[3];
        for (int e = 0; e < 3; ++e) {
            end[e] = x[kFloatsPerTexel * s.q + e];
        }
        const double length = distance(&x[kFloatsPerTexel * s.p], end);
        // Stretch and compression count alike: a spring of rest length 2 m gives 0.05 at 2.1 m and
        // at 1.9 m.
        keepLargest(m.largestStrain, std::fabs(length / s.rest - 1.0));
    }
    return m;
}

double SheetMeasures::startReach() const {
    // Particle (0, 0) starts at the origin, a corner, so the centre's distance from the origin is
    // the reach: hypot(9, 4.5) = 10.06 m at 10 x 10.
    return std::hypot(m_startCentre[0], m_startCentre[1]);
}

}  // namespace run
