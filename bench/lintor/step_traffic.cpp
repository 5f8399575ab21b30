// The compact step's traffic, pass by pass; see step_traffic.h.
#include "bench/lintor/step_traffic.h"

namespace {

template <typename T>
double bytesOf(const std::vector<T>& v) {
    return static_cast<double>(v.size() * sizeof(T));
}

}  // namespace

StepTraffic stepTraffic(const Fabric& f, int sweeps) {
    const CompactLayout& c = f.compact;
    const double n = c.n;
    const double springs = f.mesh.edgeCount;
    const double particleVector = 3 * sizeof(double) * n;  // one Array
    const double pairBlocks = bytesOf(c.APair);            // one matrix's pair blocks
    const double diagonalBlocks = bytesOf(c.ADiagonal);    // one matrix's diagonal blocks
    const double inverses = bytesOf(f.diagInverse);
    const double flags = bytesOf(c.free);

    StepTraffic t;
    // The edge list, the springs' records, x and v read; the states written.
    t.springs =
        springs * (sizeof(Spring*) + sizeof(Spring)) + 2 * particleVector + bytesOf(f.springStates);
    // Each row's springs and their states read; the pairs' blocks of dF/dx and
    // A, F and the diagonal blocks of dF/dx and dF/dv written.
    t.gathers = bytesOf(f.springEndStart) + bytesOf(f.springEnds) + bytesOf(f.diagonalSlot) +
                bytesOf(c.upperStart) + bytesOf(f.springStates) + 2 * pairBlocks + particleVector +
                2 * diagonalBlocks;
    // The Jacobians' diagonal blocks and F read; A's diagonal blocks, their
    // inverses and the start written.
    t.system = 2 * diagonalBlocks + flags + diagonalBlocks + inverses + 2 * particleVector;
    // Every sweep: the rows' lists, A's pair blocks, the iterate, bF and the
    // inverses read, the new iterate written. The first also reads dF/dx, v
    // and F and writes rhs and bF; the last reads and writes x and v (with
    // fewer than two sweeps the integration is a pass of its own, which
    // reads the solution too).
    const double sweep = bytesOf(c.neighbourStart) + bytesOf(c.lowerCount) + bytesOf(c.neighbours) +
                         pairBlocks + 2 * particleVector + inverses + particleVector + flags;
    const double first = pairBlocks + diagonalBlocks + 2 * particleVector + 2 * particleVector;
    const double integration = 4 * particleVector + (sweeps < 2 ? particleVector : 0.0);
    t.sweeps = sweeps * sweep + first + integration;
    t.footprint = springs * (sizeof(Spring*) + sizeof(Spring)) + bytesOf(f.springStates) +
                  bytesOf(f.springEndStart) + bytesOf(f.springEnds) + bytesOf(f.diagonalSlot) +
                  bytesOf(c.upperStart) + bytesOf(c.neighbourStart) + bytesOf(c.lowerCount) +
                  bytesOf(c.neighbours) + 2 * pairBlocks + 3 * diagonalBlocks + inverses +
                  2 * flags + 8 * particleVector;
    return t;
}

void triad(double* a, const double* b, const double* c, double s, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        a[i] = b[i] + s * c[i];
    }
}
