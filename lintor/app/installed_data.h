// Where an installed lintor finds copies of its input files: in the folder installed beside its
// executable (bin/../share/cloth/lintor), wherever the installation has been moved. A lintor
// without that folder, the one in the build tree, has no copies: a missing file stays missing.
#pragma once

#include <string>

// For an input file (named relative to the working directory) that the working directory
// lacks: the installed copy, after saying on standard error that it is used instead. Empty when
// the file is there, whatever its state, or when this lintor has no installed copy.
std::string installedCopyOfMissing(const std::string& file);
