// Temporary files beside the file they will replace, with names no other
// process uses: "<path>.<pid>.tmp". A fixed name would let two programs in one
// folder write through each other's temporary, and let a symlink or a FIFO
// planted at that name redirect or stall the write.
//
// A temporary is created exclusively, never through a link and without
// waiting on whatever stands at the name, so it is always a new regular file
// of this process. A killed run leaves its temporary behind; the next run
// removes it, while the temporaries of processes still running stay.
//
// lintor/app and vevra/gpu hold this header and its source alike, the source's
// include of its own header aside: the two programs share no code, and
// tests/copies/copies_test.sh fails when the copies differ.
#pragma once

#include <string>
#include <string_view>

// Creates this process's temporary for `path` for writing and returns its
// descriptor, or -1 with errno set; `name` receives the temporary's name.
// This process writes one temporary at a time, so one of its own name that
// is already there is a leftover of an earlier process with the same PID and
// is replaced.
int createTemporary(const std::string& path, std::string& name);

// Removes from `folder` (empty or ending in '/') every "<name>.<pid>.tmp"
// whose name `isOurs` accepts and whose PID is not that of a live process
// other than this one. Returns false when the folder cannot be read.
bool removeLeftoverTemporaries(const std::string& folder, bool (*isOurs)(std::string_view name));
