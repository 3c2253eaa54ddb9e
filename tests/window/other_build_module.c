/* A window module of another build: its entry point answers, with an
   interface the executable does not speak. */
#include "window/module.h"

static const struct i3_window_module calls = {sizeof calls, I3_WINDOW_INTERFACE + 1, 0, 0, 0, 0, 0};

const struct i3_window_module* i3demo_window_module(void) {
    return &calls;
}
