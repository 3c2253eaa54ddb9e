// The window module's entry point (module.h): the one symbol the
// executable looks up in i3demo-window.so, and the only one it exports.
#include "window/backend.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) const i3_window_module*
i3demo_window_module(void) {
    return &window::sdl_window_module();
}

static_assert(std::is_same_v<decltype(&i3demo_window_module), i3_window_entry>);
