// F12 in a window: the screen as a 320 x 200 PNG,
// i3demo-YYYYMMDD-HHMMSS.png (with -2, -3, ... when that name is taken), in
// the screenshot folder: --screenshot-dir (or the screenshot_dir setting),
// else the pictures folder's i3demo/ (XDG_PICTURES_DIR of user-dirs.dirs,
// else ~/Pictures), made when missing.
// SDL-free, in the executable's half of the window (window.h), which gets
// a line back, never an exception.
#pragma once

#include "window/xdg.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pc {
class Machine;
}

namespace window {

// The pictures folder: XDG_PICTURES_DIR in `user_dirs` (the text of
// user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures"), else ~/Pictures.
// Nothing without a home folder.
std::optional<std::filesystem::path> pictures_dir(const std::string& user_dirs,
                                                  const XdgEnvironment& env);

// Where F12 saves: `asked` when given, else the pictures folder's i3demo/
// (user-dirs.dirs read from $XDG_CONFIG_HOME or ~/.config), else the
// current folder.
std::filesystem::path screenshot_dir(const std::optional<std::filesystem::path>& asked,
                                     const XdgEnvironment& env);

// `p` with the home folder as "~".
std::string display_path(const std::filesystem::path& p, const XdgEnvironment& env);

struct ScreenshotResult {
    bool saved = false;
    // "saved ~/Pictures/i3demo/i3demo-20261220-203000.png", or
    // "screenshot not saved: WHY": for the title and standard error.
    std::string line;
};

// Writes the screenshot (black unless the screen is in mode 13h) into
// `dir`, made when missing.
ScreenshotResult window_screenshot(pc::Machine& m, const std::filesystem::path& dir,
                                   const XdgEnvironment& env);

} // namespace window
