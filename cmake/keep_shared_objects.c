/* Linked into every program of a sanitizer build: shared objects opened at run
 * time stay loaded until the process ends.
 *
 * Mesa loads its driver with dlopen and unloads it while the process exits,
 * before LeakSanitizer looks for leaks. The driver's globals are gone by then,
 * so every block they still pointed to shows up as a leak from an unknown
 * module, which no suppression can name. With the driver kept, those blocks
 * stay reachable, and a real leak in it is reported with its function names. */

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
