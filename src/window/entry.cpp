// The window module's entry point (module.h): the one symbol the
// executable looks up in i3demo-window.so.
#include "window/window.h"

#include <exception>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) host::WindowFrontEnd*
i3demo_window_open(int interface_version, std::size_t options_size, const host::Options& opts,
                   std::string& why) {
    if (interface_version != host::kWindowInterface || options_size != sizeof(host::Options)) {
        why = "no window module: i3demo-window.so is of another build of i3demo";
        return nullptr;
    }
    try {
        return new host::Window(opts);
    } catch (const host::WindowUnavailable& e) {
        why = e.what();
    } catch (const std::exception& e) {
        why = e.what();
    }
    return nullptr;
}

static_assert(std::is_same_v<decltype(&i3demo_window_open), host::WindowEntry>);
