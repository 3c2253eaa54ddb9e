/* A module of ours, opened with dlopen by leak_probe.c: it loses a block. */
#include <stdlib.h>

void* volatile i3_probe_sink;

void i3_probe_leak(void) {
    i3_probe_sink = malloc(77);
    i3_probe_sink = 0;
}
