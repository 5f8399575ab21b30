// Standard output checked as a whole once a tool has written everything it writes there: a
// full disk, a file past the size limit or a closed pipe loses what the stream still holds, and
// an earlier lost write leaves the stream's error set. Either way the tool must not end with
// status 0.
#pragma once

#include <string>

// Flushes standard output. True when everything written to it arrived; otherwise false, with
// `error` saying "could not write standard output: REASON".
bool flushStandardOutput(std::string& error);

// flushStandardOutput, and when it fails the line "TOOL: ERROR" on standard error and exit
// status 1; returns otherwise.
void finishStandardOutput(const char* tool);
