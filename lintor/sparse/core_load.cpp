#include "lintor/sparse/core_load.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kProcStat = "/proc/stat";
constexpr const char* kOwnCgroups = "/proc/self/cgroup";
constexpr const char* kOwnTasks = "/proc/self/task";
// Where the cgroup hierarchies are mounted: v2 at the root, v1's cpu controller beneath it.
constexpr const char* kCgroupRoot = "/sys/fs/cgroup";
constexpr const char* kCgroupV1Cpu = "/sys/fs/cgroup/cpu";
// Bytes of /proc/stat read: its CPU lines come first, some 80 bytes each, so this holds those
// of about 800 CPUs; the file's later lines are not needed.
constexpr size_t kProcStatBytes = 65536;
// Bytes read of a small file of the cgroup filesystem (cpu.max, a quota, the cgroup list).
constexpr size_t kSmallFileBytes = 4096;

// The /proc/stat columns after a CPU's name, in ticks: user, nice, system, idle, iowait, irq,
// softirq, steal, then guest and guest_nice, which user and nice already hold.
enum CpuColumn { kUser, kNice, kSystem, kIdle, kIoWait, kIrq, kSoftIrq, kSteal, kCpuColumns };

char g_procStat[kProcStatBytes];

// Reads up to size - 1 bytes of the file into buffer, ended by a null; false when it cannot.
bool readStart(const char* path, char* buffer, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t filled = 0;
    while (filled + 1 < size) {
        const ssize_t got = read(fd, buffer + filled, size - 1 - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    close(fd);
    buffer[filled] = '\0';
    return filled > 0;
}

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A v1 quota, "QUOTA" in cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
double quotaFromV1(const std::string& folder) {
    char quota[kSmallFileBytes];
    char period[kSmallFileBytes];
    if (!readStart((folder + "/cpu.cfs_quota_us").c_str(), quota, sizeof quota) ||
        !readStart((folder + "/cpu.cfs_period_us").c_str(), period, sizeof period)) {
        return 0.0;
    }
    return quotaFromCpuMax((std::string(quota, std::strcspn(quota, "\n")) + " " + period).c_str());
}

double quotaFromV2(const std::string& folder) {
    char text[kSmallFileBytes];
    return readStart((folder + "/cpu.max").c_str(), text, sizeof text) ? quotaFromCpuMax(text)
                                                                       : 0.0;
}

// The smallest quota from the process's cgroup up to the hierarchy's root, 0 for none.
double smallestQuota(const std::string& root, std::string path,
                     double (*quotaOf)(const std::string&)) {
    double smallest = 0.0;
    while (true) {
        const double quota = quotaOf(root + path);
        if (quota > 0.0 && (smallest == 0.0 || quota < smallest)) {
            smallest = quota;
        }
        const size_t slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos) {
            return smallest;
        }
        path.erase(slash);
    }
}

// The quota of the process's cgroup: lines "ID:CONTROLLERS:PATH" name its cgroup in each
// hierarchy, "0::PATH" the v2 one, a line whose controllers include "cpu" the v1 one.
double readQuota() {
    char text[kSmallFileBytes];
    if (!readStart(kOwnCgroups, text, sizeof text)) {
        return 0.0;
    }
    double smallest = 0.0;
    char* save = nullptr;
    for (char* line = strtok_r(text, "\n", &save); line != nullptr;
         line = strtok_r(nullptr, "\n", &save)) {
        char* firstColon = std::strchr(line, ':');
        char* secondColon = firstColon ? std::strchr(firstColon + 1, ':') : nullptr;
        if (secondColon == nullptr) {
            continue;
        }
        const std::string controllers(firstColon + 1, secondColon);
        std::string path(secondColon + 1);
        if (path == "/") {
            path.clear();
        }
        double quota = 0.0;
        if (controllers.empty()) {
            quota = smallestQuota(kCgroupRoot, path, quotaFromV2);
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            quota = smallestQuota(kCgroupV1Cpu, path, quotaFromV1);
        }
        if (quota > 0.0 && (smallest == 0.0 || quota < smallest)) {
            smallest = quota;
        }
    }
    return smallest;
}

// The time this process's threads ran and waited for a CPU: each thread's schedstat holds
// "RUN_NS WAIT_NS SLICES".
void addThreadTimes(LoadSnapshot& snapshot) {
    snapshot.ran = 0.0;
    snapshot.waited = 0.0;
    DIR* tasks = opendir(kOwnTasks);
    if (tasks == nullptr) {
        return;
    }
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        char path[kSmallFileBytes];
        char text[kSmallFileBytes];
        std::snprintf(path, sizeof path, "%s/%s/schedstat", kOwnTasks, task->d_name);
        unsigned long long ran = 0;
        unsigned long long waited = 0;
        if (readStart(path, text, sizeof text) &&
            std::sscanf(text, "%llu %llu", &ran, &waited) == 2) {
            snapshot.ran += 1e-9 * static_cast<double>(ran);
            snapshot.waited += 1e-9 * static_cast<double>(waited);
        }
    }
    closedir(tasks);
}

}  // namespace

bool parseCpuTimes(const char* procStat, double secondsPerTick, std::vector<CpuTime>& times) {
    std::fill(times.begin(), times.end(), CpuTime{});
    bool any = false;
    for (const char* line = procStat; std::strncmp(line, "cpu", 3) == 0;) {
        char* end = nullptr;
        const bool numbered = line[3] >= '0' && line[3] <= '9';
        const long cpu = numbered ? std::strtol(line + 3, &end, 10) : -1;
        if (numbered && *end == ' ' && cpu < CPU_SETSIZE) {
            unsigned long long column[kCpuColumns] = {};
            const char* field = end;
            for (int c = 0; c < kCpuColumns; ++c) {
                column[c] = std::strtoull(field, &end, 10);
                field = end;
            }
            if (times.size() <= static_cast<size_t>(cpu)) {
                times.resize(static_cast<size_t>(cpu) + 1);
            }
            const unsigned long long busy =
                column[kUser] + column[kSystem] + column[kIrq] + column[kSoftIrq] + column[kSteal];
            times[cpu].busy = static_cast<double>(busy) * secondsPerTick;
            times[cpu].niced = static_cast<double>(column[kNice]) * secondsPerTick;
            any = true;
        }
        const char* next = std::strchr(line, '\n');
        if (next == nullptr) {
            break;
        }
        line = next + 1;
    }
    return any;
}

double quotaFromCpuMax(const char* cpuMax) {
    char* end = nullptr;
    errno = 0;
    const long long quota = std::strtoll(cpuMax, &end, 10);
    if (end == cpuMax || *end != ' ' || errno != 0 || quota <= 0) {
        return 0.0;
    }
    const char* periodText = end + 1;
    const long long period = std::strtoll(periodText, &end, 10);
    if (end == periodText || (*end != '\0' && *end != '\n') || errno != 0 || period <= 0) {
        return 0.0;
    }
    return static_cast<double>(quota) / static_cast<double>(period);
}

double monotonicSeconds() {
    return seconds(CLOCK_MONOTONIC);
}

void takeSnapshot(LoadSnapshot& snapshot) {
    snapshot.wall = monotonicSeconds();
    snapshot.own = seconds(CLOCK_PROCESS_CPUTIME_ID);
    static const double secondsPerTick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    snapshot.valid = readStart(kProcStat, g_procStat, sizeof g_procStat) &&
                     parseCpuTimes(g_procStat, secondsPerTick, snapshot.times);
    addThreadTimes(snapshot);
}

void othersWork(const LoadSnapshot& before, const LoadSnapshot& after, const cpu_set_t& mask,
                bool niced, CoreCounts& counts) {
    double busy = 0.0;
    double nicedTime = 0.0;
    const size_t cpus = std::min(before.times.size(), after.times.size());
    for (size_t cpu = 0; cpu < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            busy += after.times[cpu].busy - before.times[cpu].busy;
            nicedTime += after.times[cpu].niced - before.times[cpu].niced;
        }
    }
    const double own = after.own - before.own;
    const double elapsed = after.wall - before.wall;
    if (elapsed <= 0.0) {
        counts.competing = 0.0;
        counts.lower = 0.0;
        return;
    }
    counts.competing = (niced ? busy + nicedTime - own : busy - own) / elapsed;
    counts.lower = niced ? 0.0 : nicedTime / elapsed;
}

bool countsBetween(const LoadSnapshot& before, const LoadSnapshot& after, CoreCounts& counts) {
    cpu_set_t mask;
    if (!before.valid || !after.valid || sched_getaffinity(0, sizeof mask, &mask) != 0) {
        return false;
    }
    static const double quota = readQuota();
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    const bool niced = errno == 0 && nice > 0;
    counts.cpus = CPU_COUNT(&mask);
    counts.quotaCpus = quota;
    othersWork(before, after, mask, niced, counts);
    const double ran = after.ran - before.ran;
    const double waited = after.waited - before.waited;
    counts.waiting = ran + waited > 0.0 ? std::clamp(waited / (ran + waited), 0.0, 1.0) : 0.0;
    return true;
}
