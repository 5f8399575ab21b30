// The file a bench writes its trace to: standard output for "-", otherwise the named file,
// made anew. Every write goes through the stream and is checked once, at the close, so a full
// disk or a closed pipe shows there as the stream's error.
#pragma once

#include <cstdio>
#include <string>

// The stream for `path`; null, with `error` naming the file and the system's reason, when it
// cannot be written.
std::FILE* openTraceFile(const std::string& path, std::string& error);

// Flushes the stream and closes it (standard output is flushed, not closed). False, with
// `error` naming the file and the system's reason, when anything written was lost.
bool closeTraceFile(std::FILE* out, const std::string& path, std::string& error);
