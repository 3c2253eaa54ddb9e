/* A test-only preload for the sanitizer run: dlclose leaves every library
 * loaded. LeakSanitizer looks for leaks at exit, after the libraries a
 * program opened with dlopen (Mesa's DRI driver, libdrm, a front end's own
 * module) have been closed; their frames would then show only as
 * <unknown module>, which no suppression can name and nobody can read.
 * Kept loaded, each leak names its library: those of system libraries are
 * suppressed by lsan.supp, ours stay reported. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
