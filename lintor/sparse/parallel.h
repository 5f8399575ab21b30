// The threads of a large sheet's step. The loops over particles and springs
// that write each result in one place (the spring evaluation, the gathers of
// the force evaluation, the diagonal inversions, the Jacobi sweeps and the
// block matrix-vector products) split their range across threads when the
// sheet has at least kParallelParticles particles. Every result is still
// computed by one thread with the operations and the order it has on one
// thread, and nothing is summed across threads, so the results are the same
// bits at any thread count. The matrix builds (clear, scale, add, subtract)
// stay on one thread: they take their nodes from the one node pool.
//
// Below kParallelParticles the step stays on the calling thread: waking the
// others costs more than the loops they would share.
#pragma once

// The smallest sheet stepped on several threads: 32 x 32 particles. Measured
// with lintor-step-benchmark, alternating steps on one and on four pinned
// cores: 4 threads took 1.04 times as long as one at 24 x 24, 0.74 times at
// 32 x 32.
constexpr int kParallelParticles = 1024;
// The most threads LINTOR_THREADS may ask for.
constexpr int kMaxStepThreads = 256;

// Takes the thread count from LINTOR_THREADS when it is set; a value that is
// not a whole number from 1 to kMaxStepThreads is reported on standard
// output and left alone. Without it the count is OpenMP's own
// (OMP_NUM_THREADS, or one thread per core).
void readStepThreads();
// Sets the thread count of the step's loops.
void setStepThreads(int count);
// The thread count of the step's loops.
int stepThreads();
// Whether the loops over n particles run on several threads.
inline bool stepsInParallel(int n) {
    return n >= kParallelParticles && stepThreads() > 1;
}
// The calling thread's number within a parallel loop, 0 outside one.
int stepThread();
