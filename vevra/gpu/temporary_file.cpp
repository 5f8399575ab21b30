// Unique temporary files and the removal of a killed run's; see temporary_file.h.
#include "vevra/gpu/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";
// Permissions of a new file before the umask, as fopen gives them.
constexpr mode_t kFileMode = 0666;
// Digits of the largest PID, INT_MAX.
constexpr size_t kMaxPidDigits = 10;

// The PID in "<name>.<pid>.tmp", or 0 when the entry is no temporary of that form; `name`
// receives the name it stands beside.
long temporaryPid(std::string_view entry, std::string_view& name) {
    if (entry.size() <= kTemporarySuffix.size() ||
        entry.substr(entry.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
        return 0;
    }
    entry.remove_suffix(kTemporarySuffix.size());
    const size_t dot = entry.rfind('.');
    if (dot == std::string_view::npos) {
        return 0;
    }
    const std::string_view digits = entry.substr(dot + 1);
    if (digits.empty() || digits.size() > kMaxPidDigits || digits[0] == '0') {
        return 0;
    }
    long pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    if (pid > INT_MAX) {
        return 0;
    }
    name = entry.substr(0, dot);
    return pid;
}

// kill with signal 0 only asks; EPERM means the process exists but is another user's.
bool isOtherLiveProcess(long pid) {
    if (pid == getpid()) {
        return false;
    }
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

int createTemporary(const std::string& path, std::string& name) {
    name = path + "." + std::to_string(getpid()) + std::string(kTemporarySuffix);
    unlink(name.c_str());
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                kFileMode);
}

bool removeLeftoverTemporaries(const std::string& folder, bool (*isOurs)(std::string_view name)) {
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (entries == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(entries)) {
        std::string_view name;
        const long pid = temporaryPid(entry->d_name, name);
        if (pid != 0 && isOurs(name) && !isOtherLiveProcess(pid)) {
            unlink((folder + entry->d_name).c_str());
        }
    }
    closedir(entries);
    return true;
}
