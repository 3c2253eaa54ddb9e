// What the window remembers between runs: its last size and place on the
// desktop (outside fullscreen), and whether it was in fullscreen. It is
// $XDG_STATE_HOME/i3demo/window.toml ($HOME/.local/state/... without
// XDG_STATE_HOME), written when the window closes, and used at the next
// start unless an option or the settings say otherwise (--scale, scale,
// --fullscreen, fullscreen).
//
//   width = 640
//   height = 480
//   x = 100
//   y = 80
//   fullscreen = false
//
// SDL-free, in the executable's half of the window (window.h), which
// gives the module the last size, place and fullscreen when it opens a
// window and asks it for them when the window goes (module.h).
#pragma once

#include "window/xdg.h"

#include <filesystem>
#include <optional>
#include <string>

namespace window {

struct WindowState {
    int width = 0;
    int height = 0;
    std::optional<int> x, y;
    bool fullscreen = false;

    bool operator==(const WindowState&) const = default;
};

// Where it is kept; nothing without a home folder.
std::optional<std::filesystem::path> window_state_path(const XdgEnvironment& env);

// Reads it back: nothing when there is none or it is not one (a size
// outside 1 to 16384 is not).
std::optional<WindowState> parse_window_state(const std::string& text);
std::optional<WindowState> read_window_state(const std::filesystem::path& file);

std::string format_window_state(const WindowState& s);
// Writes it (the folder made when missing); the reason when it cannot.
std::optional<std::string> write_window_state(const std::filesystem::path& file,
                                              const WindowState& s);

} // namespace window
