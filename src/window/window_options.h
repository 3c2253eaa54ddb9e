// What a window run is asked for: the window's look, the live key map and
// where F12 saves, as the i3demo command's options and settings give them.
#pragma once

#include "input/live_keys.h"
#include "window/module.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace window {

// The module's own values (module.h), handed to it as they are.
enum class Filter { SharpBilinear = I3_WINDOW_SHARP_BILINEAR, Nearest = I3_WINDOW_NEAREST };

// Who scales the window's picture: the GPU (through SDL's renderer), the
// processor (into the window's own framebuffer), or, by default, the GPU
// only where the machine has one.
enum class Render {
    Auto = I3_WINDOW_RENDER_AUTO,
    Gpu = I3_WINDOW_RENDER_GPU,
    Processor = I3_WINDOW_RENDER_PROCESSOR
};

struct WindowOptions {
    int scale = 3;
    Filter filter = Filter::SharpBilinear;
    bool integer = false;
    bool no_aspect = false;
    bool fullscreen = false;
    input::KeyMap key_map;                               // live keys: host key -> PC key (--map)
    std::optional<std::filesystem::path> screenshot_dir; // F12's folder
    Render render = Render::Auto;

    // The options given on the command line or in the settings file
    // ("--scale", ...), each once, in the order the command's table has
    // them: a scale or fullscreen given wins over the last run's window.
    std::vector<std::string> given;
    bool was_given(std::string_view option) const {
        for (const std::string& g : given)
            if (g == option) return true;
        return false;
    }
};

} // namespace window
