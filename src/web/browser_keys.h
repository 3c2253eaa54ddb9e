// The page's own codes for the live-input path (input/live_keys.h): the
// browser's KeyboardEvent.code to the keys of the PC keyboard
// (pc/keytable.h), and the Gamepad API's standard mapping to the pad
// controls. The page's script only forwards what the browser reports (a
// key's code, a pad's buttons and axes as they stand at each poll); what
// they play, the stick's dead zone and a pad that went away are decided
// here and in input::LiveKeys.
#pragma once

#include "input/live_keys.h"
#include "pc/keytable.h"

#include <optional>
#include <string_view>
#include <vector>

namespace web {

// The PC key for a KeyboardEvent.code ("Escape", "Numpad7", "KeyA", ...),
// nullptr when the keyboard has none. Every named PC key has one code;
// besides them, "IntlBackslash" is sc:56 (the ISO key left of Z) and
// "OSLeft"/"OSRight" (older browsers) are the Windows keys.
const pc::KeyDef* key_by_browser_code(std::string_view code);
// The code of a named PC key (empty for a raw key).
std::string_view browser_code(const pc::KeyDef& key);

// The control of a button of the standard mapping (0 south, 1 east, 2 west,
// 3 north, 8 back, 9 start, 12-15 the d-pad up, down, left, right), nothing
// for the others.
std::optional<input::PadControl> standard_button(int button);

// The gamepads as the page polls them: at each poll, begin(), then every
// connected pad's buttons and axes as they stand, then end(). A button
// counts as down when the browser says it is pressed or its value is above
// one half; axis 0 is the left stick across. Only changes reach the live
// keys; a pad not reported by a poll is gone, and what it held lets go.
class PagePads {
  public:
    void begin();
    void button(input::LiveKeys& live, int pad, int button, bool pressed, double value);
    void axis(input::LiveKeys& live, int pad, int axis, double value);
    void end(input::LiveKeys& live);

  private:
    static std::uint32_t number(int pad) { return static_cast<std::uint32_t>(pad); }

    std::vector<int> known_;  // pads reported by the last poll
    std::vector<int> polled_; // pads reported by this one so far
};

} // namespace web
