// The window module (window/module.h), opened when a window is to open.
#pragma once

#include "command/options.h"
#include "window/window.h"

#include <memory>

namespace command {

// The module's calls: the module opened the first time (and never closed)
// and its interface checked. Throws WindowUnavailable.
const i3_window_module& window_module();

// A window of the module, as `opts` says. Throws WindowUnavailable.
std::unique_ptr<window::Window> open_window(const Options& opts);

} // namespace command
