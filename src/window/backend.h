// The window module's side of its interface (module.h): an SDL2 window
// (view.h) that shows the pictures it is given, SDL's keyboard and game
// controllers as the interface's events, and SDL's message box.
//
// Keys: SDL's own key repeat is ignored (the emulated keyboard repeats held
// keys itself). Alt+Enter toggles desktop fullscreen here; F12 is the
// screenshot event; a hotkey is its key going down, and every key going up
// is a key event (Enter pressed before Alt must go up in the program).
//
// Gamepads: SDL's game controllers, opened as they are plugged in and
// closed as they go. Their state is read at each wait for an event, and
// the wait lasts at most kPadPollMs while a pad is open: SDL's display wait
// does not wake for a pad.
#pragma once

#include "window/module.h"

namespace window {

constexpr int kPadPollMs = 16;

// The module's calls, for the entry point and for tests that run a window
// in their own process.
const i3_window_module& sdl_window_module();

} // namespace window
