// The step's default thread count as a function of what competes for the process's cores: the
// CPUs it may run on (its affinity mask), the run time its cgroup's quota allows, and the work
// of other tasks of the same or a higher priority there. Work at a lower priority (a higher
// nice value) yields to the step and does not count, as long as it does: the kernel weighs
// sessions against each other before it weighs nice values (autogroup), so a niced task of
// another session takes a core as if it were not niced. The step's own threads show which it
// is: while they wait for a CPU for a good share of their time, niced work counts. Work on
// CPUs outside the mask cannot take the step's cores and is not seen. The numbers come from
// lintor/sparse/core_load.h, which reads them off the system; this function only weighs them.
//
// A step on threads waits for its slowest thread at every loop, and a thread that shares its
// core with a busy task of its own priority gets half of it at best: the step takes one thread
// for each core that nothing else wants, at least one and at most kDefaultThreads.
#pragma once

// The most threads the default takes: on an idle machine four threads gave most of what more
// could.
constexpr int kDefaultThreads = 4;

// What the process's cores held over one look at the machine. The kernel counts run time in
// ticks, so the shares may be a little off, below zero too.
struct CoreCounts {
    int cpus = 1;            // CPUs in the process's affinity mask
    double quotaCpus = 0.0;  // CPUs' worth of run time the cgroup's quota allows, 0 for none
    double competing = 0.0;  // cores' worth of other tasks' work on those CPUs, of the
                             // process's priority or above
    double lower = 0.0;      // cores' worth of other tasks' work there at a lower priority
    double waiting = 0.0;    // share of the time the process's threads were ready to run that
                             // they spent waiting for a CPU
};

// The share of waiting from which the step takes work of a lower priority for work that does
// not yield to it: a thread that shares its core with a busy task of its own weight waits half
// of its time, one beside a niced task that yields hardly at all (docs/performance.md,
// "Threads").
constexpr double kNotYielding = 0.25;

// The share of waiting below which the step's threads had their cores: other work that ran
// on the mask's CPUs then ran beside them on cores they left free, and the scheduler moves
// such work away from a core that a new thread wants, so the step may take one more.
constexpr double kHadTheirCores = 0.1;

// The threads for those counts, stepping on `current` threads: the CPUs, at most as many as
// the quota's whole CPUs, less the cores the competing work takes (to the nearest whole core;
// with lower-priority work beside it while the process waits kNotYielding of the time or
// more); or, while the threads waited less than kHadTheirCores of the time, one more than
// `current` where that is more. From 1 to kDefaultThreads.
int threadsFor(const CoreCounts& counts, int current);
