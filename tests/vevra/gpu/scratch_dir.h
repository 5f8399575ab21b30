// A fresh temporary folder that is the working directory for the lifetime of
// the object; the previous working directory is restored afterwards. The
// folder and what the test wrote into it are removed.
#pragma once

#include <string>

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }

    // Writes text to a file of the folder (name relative to it).
    void write(const std::string& name, const std::string& text) const;
    // The whole content of a file; empty when there is no such file.
    std::string read(const std::string& name) const;

  private:
    std::string m_path;
    std::string m_previous;
};
