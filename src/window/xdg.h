// The user's folders as the XDG base directory rules name them, which the
// window's settings, its kept state and F12's pictures folder are found by.
#pragma once

#include <filesystem>
#include <optional>

namespace window {

struct XdgEnvironment {
    std::optional<std::filesystem::path> home;        // $HOME
    std::optional<std::filesystem::path> config_home; // $XDG_CONFIG_HOME
    std::optional<std::filesystem::path> state_home;  // $XDG_STATE_HOME
};

// This process's: each only when set and absolute (a relative one is to be
// ignored, as XDG says).
XdgEnvironment xdg_here();

} // namespace window
