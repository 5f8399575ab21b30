// The containers' fatal report. Errors found by an element access cannot be
// recovered by the caller (it holds a reference it would use next), so the
// message is printed and the process ends instead of returning.
#pragma once

// Prints the message unchanged on standard output (callers end it in "\n"),
// flushes it and ends the process with a failure status. Never returns.
[[noreturn]] void fatalError(const char* message);
