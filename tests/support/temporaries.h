// What the tests of the programs' temporary files share: the PID of an ended process, the
// temporary name this process writes under, the links and FIFOs a hostile neighbour plants
// at a temporary name, and the reader that watches two writers replace one file.
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>

// The PID of a process that has ended and been waited for.
pid_t deadPid();

// The temporary a write of `name` goes through in this process.
std::string ownTemporary(const std::string& name);

enum class Planted { SymlinkOutside, Fifo };

struct PlantedCase {
    const char* label;
    bool ownName;  // at this process's temporary name, or at the fixed "<name>.tmp"
    Planted what;
};

inline constexpr PlantedCase kPlanted[] = {
    {"SymlinkAtFixedName", false, Planted::SymlinkOutside},
    {"SymlinkAtOwnName", true, Planted::SymlinkOutside},
    {"FifoAtFixedName", false, Planted::Fifo},
    {"FifoAtOwnName", true, Planted::Fifo},
};

// Failure messages name the case instead of dumping its bytes.
inline void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.label;
}

// Plants the case's link (to `victim`) or FIFO at the temporary name it picks for `target`,
// and returns that name.
std::string plant(const PlantedCase& c, const std::string& target, const std::string& victim);

// Reads `path` until both writer processes have ended, checks that each exited with 0, and
// fails the test for every read that found neither of the two whole contents.
void expectOnlyWholeReads(const std::string& path, pid_t (&writers)[2],
                          const std::string (&wholes)[2]);
