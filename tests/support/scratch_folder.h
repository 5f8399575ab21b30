// A fresh folder per test under the system's temporary folder, removed with everything in it
// when the object goes. mkdtemp gives every one a unique name, so test binaries that run at the
// same time never share one. A test whose code under test uses relative paths can make the
// folder its working directory for the lifetime of the object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class ScratchFolder {
  public:
    enum Use { kAside, kAsWorkingDirectory };

    explicit ScratchFolder(Use use = kAside);
    // Restores the previous working directory first when the folder was made the current one.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The full name of an entry of the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Writes the bytes into a file of the folder (name relative to it) and returns its full name.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    // The whole content of a file of the folder; empty when there is no such file.
    std::string read(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;  // the working directory to go back to, if it was changed
};

void writeFile(const std::string& path, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
