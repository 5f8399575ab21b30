// What competes for the process's cores, read off Linux for lintor/sparse/thread_policy.h: the
// affinity mask (sched_getaffinity), the cgroup's CPU quota (cpu.max of cgroup v2, or
// cpu.cfs_quota_us over cpu.cfs_period_us of v1, the smallest along the path up to the root),
// the run time of every CPU from /proc/stat, and the time this process's threads ran and
// waited for a CPU from their schedstat. The kernel keeps a CPU's time apart by nice: "nice"
// holds user time of tasks above nice 0, "user" that of the rest. Between two looks, the
// other tasks' work on the mask's CPUs is their busy time less this process's own CPU time
// (CLOCK_PROCESS_CPUTIME_ID), over the time between the looks: cores' worth of work. For a
// process at nice 0 or below, niced time is work of a lower priority; for a niced process it
// is of the same priority too (the kernel does not tell nice 5 from nice 19 there).
//
// This measures the work that ran, not the work that wanted to: a busy task that shares a core
// with one of the step's threads shows as half a core.
#pragma once

#include <sched.h>

#include <vector>

#include "lintor/sparse/thread_policy.h"

// One CPU's run time since boot, in seconds: busy (user, system, interrupts and steal) and
// niced (user time of tasks above nice 0). Idle and I/O wait are neither.
struct CpuTime {
    double busy = 0.0;
    double niced = 0.0;
};

// The times of the "cpuN" lines of a /proc/stat text into times, indexed by CPU number (a CPU
// the text leaves out, being offline, reads as zero); the machine's "cpu" line is skipped.
// secondsPerTick: the unit of the file, sysconf(_SC_CLK_TCK). False when no CPU line is read.
bool parseCpuTimes(const char* procStat, double secondsPerTick, std::vector<CpuTime>& times);

// The CPUs' worth of run time a cgroup v2 cpu.max text allows: "QUOTA PERIOD" in microseconds,
// or "max PERIOD" for no quota (0), as is a text that is neither.
double quotaFromCpuMax(const char* cpuMax);

// The machine at one moment, as the counts need it.
struct LoadSnapshot {
    bool valid = false;          // false when /proc/stat could not be read
    double wall = 0.0;           // s, CLOCK_MONOTONIC
    double own = 0.0;            // s of this process's CPU time, all its threads
    double ran = 0.0;            // s its threads ran, from schedstat
    double waited = 0.0;         // s its threads were ready to run and waited for a CPU
    std::vector<CpuTime> times;  // per CPU, as parseCpuTimes gives them
};

// Seconds of CLOCK_MONOTONIC, the snapshots' wall clock.
double monotonicSeconds();
// Fills the snapshot; its vector keeps its storage from one look to the next.
void takeSnapshot(LoadSnapshot& snapshot);

// Cores' worth of other tasks' work on the CPUs of mask between the two snapshots, into
// counts.competing (of the process's priority or above) and counts.lower (below it); the
// process's own time is taken out of the column it runs in, the niced one when niced.
void othersWork(const LoadSnapshot& before, const LoadSnapshot& after, const cpu_set_t& mask,
                bool niced, CoreCounts& counts);

// The counts between the two snapshots, with the affinity mask and the process's nice value
// as they are now and the cgroup's quota as it was at the first call. False when either
// snapshot or the mask could not be read.
bool countsBetween(const LoadSnapshot& before, const LoadSnapshot& after, CoreCounts& counts);
