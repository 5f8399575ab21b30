// Stored names use '\' as folder separator; POSIX systems use '/'.
#include "lintor/app/system_path.h"

#include <algorithm>

std::string systemPath(const char* storedName) {
    std::string path(storedName);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
