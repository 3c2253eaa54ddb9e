// The i3demo command line. Every option is described once, in the table
// in options.cpp, which also prints --help.
#pragma once

#include "input/live_keys.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace host {

enum class Filter { SharpBilinear, Nearest };

struct Options {
    std::optional<std::filesystem::path> dir;
    bool headless = false;
    bool window = false;
    std::optional<std::string> keys;       // a key script, "-" for standard input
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
    KeyMap key_map;          // live keys: host key -> PC key (--map)
    bool gui_errors = false; // a start-up failure in a message box too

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

} // namespace host
