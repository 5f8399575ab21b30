/* Linked into every program of a sanitizer build: AddressSanitizer settings
 * that the program carries itself, so that they hold however it is started.
 * ASAN_OPTIONS in the environment is read after these and may override them.
 *
 * intercept_tls_get_addr=0: the runtime's record of each thread's dynamic TLS
 * blocks (those of shared objects opened at run time, such as Mesa's driver)
 * guesses a block's bounds from glibc's layout, and for the glibc of our
 * platform, which takes these blocks from malloc, the guess is wrong whenever
 * a block starts 16 bytes past a page boundary: it then reads the allocator's
 * own header in front of the block as {start, size}, and the leak check at
 * exit scans from an address such as 0x28f5, crashes and fails the process
 * with "Tracer caught signal 11". Which address a block gets depends on the
 * allocations before it, so any change to a program can make some of its runs
 * fail that way. The record adds nothing to the leak check here: a block that
 * the dynamic linker took from malloc counts as reachable already, and what it
 * points to is scanned through it. */
#include <sanitizer/asan_interface.h>

const char* __asan_default_options(void) {
    return "intercept_tls_get_addr=0";
}
