// Replacing a file so that it is always whole: a reader, or a kill of the
// writer at any moment, finds the old content or the new one, never a mix or
// a cut.
//
// The text goes into a temporary file beside the target (temporary_file.h: in
// the same folder and so on the same file system), which then takes the target's
// place in one atomic exchange of the two names; the temporary name, now
// holding the old content, is removed. An exchange rather than a rename over
// the target, because on ext4 a rename that replaces a file forces the new
// file's data to be written out at that moment (its guard for applications
// that do not sync), which made a dump several times slower. Without
// that flush the new content reaches the disk with the ordinary writeback: a
// power failure before it can leave an empty file, while a killed process
// cannot. Where exchanging is not possible (no file yet to exchange with, or
// a file system without it) the temporary is renamed into place.
//
// On any failure the temporary file is removed, the target keeps its old
// content, and errno says what failed.
#pragma once

#include <string>

enum class WholeFileResult {
    Written,
    OpenFailed,   // the temporary file could not be created
    WriteFailed,  // writing or renaming it failed
};

WholeFileResult writeWholeFile(const std::string& path, const std::string& text);
