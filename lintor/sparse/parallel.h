// The threads of a large sheet's step. The loops over particles and springs
// that write each result in one place (the spring evaluation, the gathers of
// the force evaluation, the forming of the system, the diagonal inversions,
// the Jacobi sweeps and the block matrix-vector products) split their range
// across threads when the sheet has at least kParallelParticles particles.
// Every result is still computed by one thread with the operations and the
// order it has on one thread, and nothing is summed across threads, so the
// results are the same bits at any thread count. The matrix rebuilds of the
// literal step (clear, the Jacobians' layout, scale, add, subtract) stay on
// one thread: they take their nodes from the one node pool.
//
// Below kParallelParticles the step stays on the calling thread: there four
// threads gained nothing on the median and at times lost.
//
// How many threads. LINTOR_THREADS, or else OMP_NUM_THREADS, fixes the count.
// Without either, the count follows what competes for the process's cores
// (lintor/sparse/thread_policy.h): the frame loop and lintor-bench's loop call
// followLoad before each step, and at most every 50 ms it sets the count from
// the load since its last look. A step on threads waits for the slowest at
// every loop, and a thread that shares its core with a busy task waits for
// the scheduler: on a busy machine a step on one thread per core, or even on
// four, can take many times as long as on one thread (docs/performance.md,
// "Threads").
#pragma once

#include "lintor/sparse/thread_policy.h"

// The smallest sheet stepped on several threads: 32 x 32 particles, the size
// from which four threads were faster than one in lintor-step-benchmark
// --step-by-step; below it they gained little or lost (docs/performance.md,
// "Threads").
constexpr int kParallelParticles = 1024;
// The loops hand out their iterations in chunks of this many as threads come
// free. On a shared machine a thread can lose its core for a while; with a
// fixed split of the range every loop then waited for it, with chunks the
// others take over its share.
constexpr int kParallelChunk = 256;
// The most threads LINTOR_THREADS or OMP_NUM_THREADS may ask for.
constexpr int kMaxStepThreads = 256;

// What the environment asks for: a fixed count, or none (0), which leaves
// the count to follow the load. A variable that is not a whole number from 1
// to kMaxStepThreads is reported on standard output and counts as unset;
// LINTOR_THREADS, when set, decides alone.
int threadsFromEnvironment();
// Takes the count from the environment, once per process and only if the
// program has not set one yet (a test's or a benchmark's own count stands).
void readStepThreads();
// Fixes the thread count of the step's loops from now on.
void setStepThreads(int count);
// Before a step of n particles, from the loop that steps the sheet (not from
// inside the step): where the count follows the load and n is large enough
// to step on threads, sets it from the load since the last look, once 50 ms
// have passed since then.
void followLoad(int n);
// The thread count of the step's loops.
int stepThreads();
// Whether the loops over n particles run on several threads.
inline bool stepsInParallel(int n) {
    return n >= kParallelParticles && stepThreads() > 1;
}
// The calling thread's number within a parallel loop, 0 outside one.
int stepThread();
