/* Shows that the sanitizer run still reports a leak of our own code made in
 * a module opened with dlopen and closed before exit, with the display
 * tests' preload and suppressions in place: the test expects LeakSanitizer's
 * report naming i3_probe_leak. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void (*leak)(void) = (void (*)(void))dlsym(module, "i3_probe_leak");
    if (!leak) return 2;
    leak();
    dlclose(module);
    return 0;
}
