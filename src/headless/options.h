// The i3demo command line. Every option is described once, in the table
// in options.cpp, which also prints --help.
#pragma once

#include "input/live_keys.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class Filter { SharpBilinear, Nearest };

// Who scales the window's picture: the GPU (through SDL's renderer), the
// processor (into the window's own framebuffer), or, by default, the GPU
// only where the machine has one.
enum class Render { Auto, Gpu, Processor };

struct Options {
    std::optional<std::filesystem::path> dir;
    bool headless = false;
    bool window = false;
    std::optional<std::string> keys; // a key script, "-" for standard input
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> record;     // GIF
    std::optional<std::filesystem::path> screenshot; // PNG
    std::optional<std::filesystem::path> save_keys;
    std::optional<std::uint64_t> max_ticks;
    bool no_xms = false;
    std::optional<std::uint32_t> xms_kb;
    // Window
    int scale = 3;
    Filter filter = Filter::SharpBilinear;
    bool integer = false;
    bool no_aspect = false;
    bool fullscreen = false;
    KeyMap key_map;                                      // live keys: host key -> PC key (--map)
    bool gui_errors = false;                             // a start-up failure in a message box too
    std::optional<std::filesystem::path> screenshot_dir; // F12's folder
    Render render = Render::Auto;
    // Settings
    std::optional<std::filesystem::path> config; // another settings file
    bool no_config = false;

    // The options given on the command line or in the settings file
    // ("--scale", ...), each once, in the order the table has them.
    // (Inline: the window's half of the executable reads it, and links no
    // command line.)
    std::vector<std::string> given;
    bool was_given(std::string_view option) const {
        for (const std::string& g : given)
            if (g == option) return true;
        return false;
    }

    bool help = false;
    bool version = false;
};

// A usage error: one line for standard error, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parse_options(int argc, char** argv);
std::string help_text();
std::string version_text();

// The settings file's way in: `option` ("--scale") with `value` (empty for
// a flag), checked as on the command line. Throws UsageError.
void apply_option(Options& o, std::string_view option, std::string_view value);

// The window's options given on the command line, which a headless run
// does not use ("--scale", "--integer", ...).
std::vector<std::string> window_options_given(const Options& o);

} // namespace host
