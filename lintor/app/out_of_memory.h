// How a program ends when memory runs out: one line on standard error,
// "PROGRAM: out of memory; ADVICE" (with the address-space limit, when
// ulimit -v sets one), and exit status 1, instead of the abort of an uncaught
// std::bad_alloc or the crash of an OpenGL driver that does not check its own
// allocations (Mesa's shader compiler dereferences a failed allocation).
//
// An allocation failure that nobody catches reaches std::terminate, which
// reports it; any other exception keeps the usual end. A segmentation fault,
// a bus error or an abort (the driver's shader compiler aborts when its own
// allocation fails) is reported as running out of memory only when the address
// space cannot take one more small mapping at that moment; otherwise it keeps
// its usual end, a core dump. The size of the request that failed is not known:
// operator new does not hand it on.
//
// lintor/app and vevra/app hold this header and its source alike, the source's
// include of its own header aside: the two programs share no code, and
// tests/copies/copies_test.sh fails when the copies differ.
#pragma once

// Installs the handlers; called first in main. `program` and `advice` must
// live until the process ends.
void endOnOutOfMemory(const char* program, const char* advice);
