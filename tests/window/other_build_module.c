/* A window module of another build: its entry point answers with every
   call in place, under an interface the executable does not speak (or,
   with I3_TEST_SHORT, under this build's interface but with a table
   shorter than this build's). Its calls must never be made. */
#include "window/module.h"

#include <stdlib.h>

static struct i3_window* open_window(const struct i3_window_config* config, char* why,
                                     size_t why_size) {
    (void)config;
    (void)why;
    (void)why_size;
    abort();
}
static void close_window(struct i3_window* window) {
    (void)window;
    abort();
}
static void show(struct i3_window* window, const uint8_t* rgb) {
    (void)window;
    (void)rgb;
    abort();
}
static int next_event(struct i3_window* window, int timeout_ms, struct i3_window_event* event) {
    (void)window;
    (void)timeout_ms;
    (void)event;
    abort();
}
static int message_box(struct i3_window* window, const char* title, const char* text, char* why,
                       size_t why_size) {
    (void)window;
    (void)title;
    (void)text;
    (void)why;
    (void)why_size;
    abort();
}

static void set_title(struct i3_window* window, const char* title) {
    (void)window;
    (void)title;
    abort();
}
static int geometry(struct i3_window* window, struct i3_window_geometry* geometry) {
    (void)window;
    (void)geometry;
    abort();
}

#ifdef I3_TEST_SHORT
#define TABLE_SIZE offsetof(struct i3_window_module, message_box)
#define INTERFACE I3_WINDOW_INTERFACE
#else
#define TABLE_SIZE sizeof(struct i3_window_module)
#define INTERFACE (I3_WINDOW_INTERFACE + 1)
#endif

static const struct i3_window_module calls = {TABLE_SIZE,   INTERFACE, open_window,
                                              close_window, show,      next_event,
                                              message_box,  set_title, geometry};

const struct i3_window_module* i3demo_window_module(void) {
    return &calls;
}
