// The settings file of a window run: the window's options kept between
// runs, as TOML.
//
//   # ~/.config/i3demo/i3demo.toml
//   scale = 2                  # --scale
//   filter = "nearest"         # --filter sharp|nearest
//   aspect = false             # false: --no-aspect
//   integer = true             # --integer
//   fullscreen = false         # --fullscreen (false: not the last run's)
//   map = ["w=kp7", "s=kp5"]   # --map, each (or one string)
//   screenshot_dir = "~/Shots" # --screenshot-dir
//   render = "processor"       # --render
//
// It is $XDG_CONFIG_HOME/i3demo/i3demo.toml ($HOME/.config/... when
// XDG_CONFIG_HOME is not set), or --config FILE; --no-config reads none,
// and a headless run never reads one (it stays reproducible). What the
// command line gives wins over the file. A bad file or key is one line
// naming the file, the line and the key; the run goes on, with the default
// for that key. A line that breaks the TOML syntax is left out, and said
// ("FILE:3: ...; line 3 is not used, the others are"): the other lines
// are used as ever. Only a file that leaving out lines does not mend (more
// than 16 of them) is not used at all, and said so.
#pragma once

#include "command/options.h"
#include "window/xdg.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// $XDG_CONFIG_HOME/i3demo/i3demo.toml, or $HOME/.config/i3demo/i3demo.toml;
// nothing without either (or when they are not absolute, as XDG says).
std::optional<std::filesystem::path> settings_path(const XdgEnvironment& env);

// "~/x" with the home folder; any other path as it is.
std::filesystem::path expand_home(const std::string& path, const XdgEnvironment& env);

// Applies `text`, the settings file `name`, to `o` for each key whose
// option was not given; returns the lines to say (without "i3demo: ").
std::vector<std::string> apply_settings(const std::string& text, const std::string& name,
                                        Options& o, const XdgEnvironment& env);

// A settings file is a few lines: one larger than this is refused.
constexpr std::size_t kMaxSettingsBytes = std::size_t{64} << 10;

// The settings of a window run, read as `o` says (--config, --no-config):
// a regular file of at most kMaxSettingsBytes, opened without blocking (a
// FIFO, a device or /dev/zero is refused at once); the lines to say. A
// --config FILE that cannot be read is a UsageError.
std::vector<std::string> read_settings(Options& o, const XdgEnvironment& env);

} // namespace host
