// Fabric: the cloth simulated as a mass-spring system and advanced by a
// linearised backward-Euler step. With h = dt each step solves
//
//     (M - h dF/dv - h^2 dF/dx) acc = F + h (dF/dx) v
//
// for the acceleration acc of the free particles with filtered block-Jacobi
// sweeps, then sets v' = 0.999 v + h acc and x' = x + h v'. How many sweeps
// is a setting the caller gives the step (solve_settings.h).
//
// Units are SI (m, m/s, N, kg); gravity is 9.81 m/s^2 along +z. Particle p
// owns elements 3p .. 3p + 2 of every Array and block row and column p of
// every SMatrise; matrix blocks come from the shared node pool.
//
// The step runs on a compact layout of its own (compact_layout.h) once the
// springs' block pattern is known: the force evaluation writes the
// Jacobians' blocks there, A is formed block by block from them with the
// operations, in their order, that scale, scale, add and subtract give it,
// the right-hand side and its filter are formed inside the first sweep's
// walk and the integration inside the last one's, so no intermediate matrix
// or vector is written. Every value is the one the literal step gives, to
// the bit. The literal step, on the block-sparse containers (dFdx, dFdv, M,
// A and the intermediates, cleared and rebuilt every step), stays as the
// reference: MatrixBuild::Rebuilt runs it, and it runs any sheet the layout
// does not take. On the compact path the containers stay empty (their node
// pool unfilled) until writeMatrices builds them from the layout for a
// reader.
#pragma once

#include <vector>

#include "lintor/physics/compact_layout.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/kind_constants.h"
#include "lintor/physics/mat3.h"
#include "lintor/physics/solve_settings.h"
#include "lintor/physics/tri_mesh.h"
#include "lintor/sparse/array.h"
#include "lintor/sparse/smatrise.h"

// How the force evaluation and the step build their matrices.
enum class MatrixBuild {
    Compact,  // on the compact layout, where the sheet's springs allow it
    Rebuilt,  // the containers cleared and rebuilt from the node pool every step
};

class Fabric {
  public:
    // Gravitational acceleration along +z, m/s^2.
    static constexpr double kGravity = 9.81;
    // Mass of every particle at construction, kg.
    static constexpr double kParticleMass = 1.0;
    // Velocity kept per step by the integration's damping.
    static constexpr double kVelocityRetention = 0.999;
    // Relaxation weight of a Jacobi sweep: 1, the plain Jacobi update.
    static constexpr double kOmega = 1.0;

    int stepCount = 0;
    SMatrise dFdx;    // dF/dx, written by every force evaluation
    SMatrise filter;  // per particle: zero block when fixed, identity when free
    SMatrise dFdv;    // dF/dv, written by every force evaluation
    SMatrise A;       // system matrix of the step
    SMatrise M;       // mass matrix, w on the diagonal
    Array F;          // total force, N
    Array v;          // velocities, m/s
    Array x;          // positions, m
    Array acc;        // solution of the step's system, m/s^2
    Array normals;    // vertex normals, written by the rendering
    TriMesh mesh;
    double w = kParticleMass;  // mass of every particle, kg
    double time = 0.0;         // simulated time, s
    MatrixBuild matrixBuild = MatrixBuild::Compact;
    // The mass on M's diagonal, taken from w by the first step; M holds no
    // block before it.
    double massOnDiagonal = 0.0;
    bool massBuilt = false;
    bool massLaidOut = false;  // M holds massOnDiagonal
    CompactLayout compact;
    SMatrise hdFdv, h2dFdx, dFsum;
    Array rhs, hv, dFdxHv, fSum;
    // Solver work storage, sized by the first solve and reused after it.
    Array jacobiQ;                  // the new iterate of a sweep
    Array jacobiBF;                 // the filtered right-hand side
    Array jacobiResidual;           // B - A X of the iterate a measuring sweep starts from
    Array jacobiFilteredResidual;   // the same, filtered
    std::vector<Mat3> diagInverse;  // inverted diagonal blocks of A
    // The block pattern of dFdx and dFdv, one sorted list of columns per
    // block row (row i: patternCol[patternStart[i] .. patternStart[i + 1] - 1]),
    // made from the springs by the first force evaluation.
    std::vector<int> patternStart;
    std::vector<int> patternCol;
    int patternEdgeCount = -1;
    // Made with the pattern: for every block row, the springs that touch it
    // in the edge list's order (row i: springEnds[springEndStart[i] ..
    // springEndStart[i + 1] - 1]), and the slot of its diagonal block.
    struct SpringEnd {
        int spring;          // index in the edge list
        int otherSlot : 31;  // slot in the row's pattern of the block towards the other end
        bool atB : 1;        // the row is the spring's end b
    };
    static_assert(sizeof(SpringEnd) == 8, "a spring end is two words");
    std::vector<int> springEndStart;
    std::vector<SpringEnd> springEnds;
    std::vector<int> diagonalSlot;
    int longestPatternRow = 0;
    bool springsInSheet = true;  // every spring joins two particles of the sheet
    // Every spring's state, evaluated once per force evaluation and read by
    // the rows of both its ends.
    std::vector<SpringState> springStates;
    // Where a row's gather keeps the blocks of its row of dF/dx and dF/dv,
    // room for two rows per thread.
    std::vector<Mat3*> gatherBlocks;

    Fabric() = default;
    Fabric(const Fabric&) = delete;
    Fabric& operator=(const Fabric&) = delete;

    // Builds a gridN x gridN sheet hanging from its first two rows, its
    // springs and its filter. Called by init only.
    void generer(int gridN = GRID_N);
    // Builds the sheet, sizes every container and puts the sheet at rest.
    void init(int gridN = GRID_N);
    // F, dFdx and dFdv for the current x and v.
    void beregnF();
    // One time step from the forces of the preceding beregnF, its system
    // solved as the settings say.
    SolveReport step(const SolveSettings& solve = SolveSettings());
    // Approximately solves A X = B in filtered block-Jacobi sweeps, as many
    // as the settings say; X holds the starting value on entry.
    SolveReport solveJacobi(Array& X, SMatrise& A, const Array& B, int n,
                            const SolveSettings& settings = SolveSettings());
    // y = filter x: x with every fixed particle's components zeroed.
    void applyFilter(Array& y, const Array& x);
    // On the compact path, builds dFdx and dFdv from the layout, and after a
    // step also M, A and the step's intermediate matrices: every block the
    // literal step would leave there, for a reader. Nothing on the literal
    // path, where they are already there.
    void writeMatrices();

  private:
    // Stages of solveJacobi.
    void invertDiagonal(SMatrise& A, int n);
    SolveReport sweepToTolerance(Array& X, const SMatrise& A, const SolveSettings& settings);
    double filteredRelativeResidual();
    // ||S r|| / ||S B|| from the filtered residual in jacobiFilteredResidual.
    double relativeOfFilteredResidual() const;
    // Stages of step.
    void buildMassMatrix();
    void assembleSystemMatrix(double h);
    void startFromForce();
    void assembleRightHandSide(double h);
    // Stages of beregnF.
    void evaluateSprings();
    void gatherRows();
    // Whether every row gathered; a row that does not hold the pattern's blocks
    // is left alone.
    bool gatherEveryRow();
    // F and the blocks of block row i of dF/dx and dF/dv from the states of
    // the springs that touch particle i, written over the blocks the row
    // holds; blocks holds room for two rows. False, with nothing written,
    // when the row's blocks are not those of the pattern.
    bool gatherRow(int i, Mat3** blocks, const KindConstants& constants);
    void makeBlockPattern();
    void listSpringEnds();
    // dF/dx and dF/dv cleared and laid out as the pattern's zero blocks, which
    // the gathers fill.
    void layOutJacobians();
    void layOutBlocks(SMatrise& J);
    // The compact path (fabric_compact.cpp).
    void layOutCompact();
    void gatherCompact();
    void sumPairDFdv(int i, double* pairs) const;
    SolveReport stepCompact(const SolveSettings& solve, double h);
    void formCompactSystem(double h);
    template <bool kFirst, bool kMeasure, bool kIntegrate>
    void sweepCompact(const double* X, double* next, double h);
    void integrateCompact(const double* acc, double h);
};

// Damps v by 0.999, then moves x by h times the new velocity v + h acc.
void integrate(Array& x, Array& v, const Array& acc, double h, int n);

extern Fabric fabric;
