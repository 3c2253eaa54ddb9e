// F12 in a window: the screen as a 320 x 200 PNG in the current directory,
// i3demo-YYYYMMDD-HHMMSS.png (with -2, -3, ... when that name is taken).
// SDL-free, in the executable: the window module calls it and gets a line
// back, never an exception.
#pragma once

#include <string>

namespace pc {
class Machine;
}

namespace host {

// Writes the screenshot (black unless the screen is in mode 13h) and
// returns what to say on standard error: "screenshot NAME", or
// "screenshot: WHY".
std::string window_screenshot(pc::Machine& m);

} // namespace host
