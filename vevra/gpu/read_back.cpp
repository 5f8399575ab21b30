// Read-back of render targets and the text dump of a texture.
#include "vevra/gpu/read_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "vevra/gpu/dump_text.h"
#include "vevra/gpu/temporary_file.h"
#include "vevra/gpu/whole_file.h"

namespace {

constexpr std::string_view kDumpSuffix = ".txt";

bool isDumpName(std::string_view name) {
    return name.size() > kDumpSuffix.size() &&
           name.substr(name.size() - kDumpSuffix.size()) == kDumpSuffix;
}

// A run killed while dumping leaves its temporary; the first dump of the next run into the
// same folder removes such leftovers, once the folder exists to be read.
void removeDumpLeftoversOnce(const std::string& folder) {
    static std::set<std::string> cleaned;
    if (cleaned.count(folder) == 0 && removeLeftoverTemporaries(folder, isDumpName)) {
        cleaned.insert(folder);
    }
}

}  // namespace

bool dumpFolderWritable(const std::string& folder, std::string& why) {
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        why = std::strerror(ENOTDIR);
        return false;
    }
    // The effective ids decide, as they do when the dump opens its files.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void lesTekstur(GLuint fbo, GLenum attachment, int width, int height, float* buffer) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glReadBuffer(attachment);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_FLOAT, buffer);
}

bool skrivTekstur(const char* fileName, int width, int height, const float* buffer) {
    return skrivTekstur(kDumpFolder, fileName, width, height, buffer);
}

bool skrivTekstur(const std::string& folder, const char* fileName, int width, int height,
                  const float* buffer) {
    removeDumpLeftoversOnce(folder);
    const std::string path = folder + fileName;
    std::string text;
    appendDumpText(text, width, height, buffer);
    const WholeFileResult result = writeWholeFile(path, text);
    const int failure = errno;
    switch (result) {
        case WholeFileResult::Written:
            return true;
        case WholeFileResult::OpenFailed:
            std::printf("Klarte ikke \xe5 \xe5pne %s\n", path.c_str());
            break;
        case WholeFileResult::WriteFailed:
            std::printf("Klarte ikke \xe5 skrive %s\n", path.c_str());
            break;
    }
    // The fixed message says what failed; standard error says why.
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(failure));
    return false;
}
