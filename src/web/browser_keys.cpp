/*
 * Translates what a web page reports about keys and gamepads into the machine's keys and pad
 * controls. Key codes go through one table, read in either direction. Gamepads are polled:
 * begin(), then button() and axis() for what each pad holds, then end(), which compares the pads
 * heard from with those of the poll before and tells the live keys which have vanished.
 */
#include "web/browser_keys.h"

#include <algorithm>

namespace web {

namespace {

struct BrowserKey {
    std::string_view code;
    std::string_view name;
};

// Each code and each name stands here once, so a search from either side has one answer. The
// strings are literals, so a view handed out stays valid for the whole run.
constexpr BrowserKey kBrowserKeys[] = {
    {"Escape", "esc"},
    {"Numpad1", "kp1"},
    {"Numpad2", "kp2"},
    {"Numpad3", "kp3"},
    {"Numpad4", "kp4"},
    {"Numpad5", "kp5"},
    {"Numpad6", "kp6"},
    {"Numpad7", "kp7"},
    {"Numpad8", "kp8"},
    {"Numpad9", "kp9"},
    {"Numpad0", "kp0"},
    {"NumpadDecimal", "kpdot"},
    {"NumpadEnter", "kpenter"},
    {"NumpadAdd", "kpplus"},
    {"NumpadSubtract", "kpminus"},
    {"NumpadMultiply", "kpstar"},
    {"NumpadDivide", "kpslash"},
    {"NumLock", "numlock"},
    {"Home", "home"},
    {"End", "end"},
    {"PageUp", "pgup"},
    {"PageDown", "pgdn"},
    {"Insert", "ins"},
    {"Delete", "del"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"Enter", "enter"},
    {"Space", "space"},
    {"Tab", "tab"},
    {"Backspace", "backspace"},
    {"KeyA", "a"},
    {"KeyB", "b"},
    {"KeyC", "c"},
    {"KeyD", "d"},
    {"KeyE", "e"},
    {"KeyF", "f"},
    {"KeyG", "g"},
    {"KeyH", "h"},
    {"KeyI", "i"},
    {"KeyJ", "j"},
    {"KeyK", "k"},
    {"KeyL", "l"},
    {"KeyM", "m"},
    {"KeyN", "n"},
    {"KeyO", "o"},
    {"KeyP", "p"},
    {"KeyQ", "q"},
    {"KeyR", "r"},
    {"KeyS", "s"},
    {"KeyT", "t"},
    {"KeyU", "u"},
    {"KeyV", "v"},
    {"KeyW", "w"},
    {"KeyX", "x"},
    {"KeyY", "y"},
    {"KeyZ", "z"},
    {"Digit1", "1"},
    {"Digit2", "2"},
    {"Digit3", "3"},
    {"Digit4", "4"},
    {"Digit5", "5"},
    {"Digit6", "6"},
    {"Digit7", "7"},
    {"Digit8", "8"},
    {"Digit9", "9"},
    {"Digit0", "0"},
    {"Minus", "minus"},
    {"Equal", "equals"},
    {"BracketLeft", "lbracket"},
    {"BracketRight", "rbracket"},
    {"Backslash", "backslash"},
    {"Semicolon", "semicolon"},
    {"Quote", "quote"},
    {"Backquote", "backquote"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    {"F1", "f1"},
    {"F2", "f2"},
    {"F3", "f3"},
    {"F4", "f4"},
    {"F5", "f5"},
    {"F6", "f6"},
    {"F7", "f7"},
    {"F8", "f8"},
    {"F9", "f9"},
    {"F10", "f10"},
    {"F11", "f11"},
    {"F12", "f12"},
    {"ShiftLeft", "lshift"},
    {"ShiftRight", "rshift"},
    {"ControlLeft", "lctrl"},
    {"ControlRight", "rctrl"},
    {"AltLeft", "lalt"},
    {"AltRight", "ralt"},
    {"MetaLeft", "lwin"},
    {"MetaRight", "rwin"},
    {"ContextMenu", "menu"},
    {"CapsLock", "capslock"},
    {"ScrollLock", "scrolllock"},
    {"PrintScreen", "prtsc"},
    {"Pause", "pause"},
};

} // namespace

const pc::KeyDef* key_by_browser_code(std::string_view code) {
    if (code.empty()) return nullptr;
    // These three codes work in this direction only: OSLeft and OSRight are older browser names
    // for the Meta keys, and browser_code() answers with MetaLeft and MetaRight.
    if (code == "IntlBackslash") return pc::key_by_name("sc:56");
    if (code == "OSLeft") return pc::key_by_name("lwin");
    if (code == "OSRight") return pc::key_by_name("rwin");
    for (const BrowserKey& k : kBrowserKeys)
        if (k.code == code) return pc::key_by_name(k.name);
    return nullptr;
}

std::string_view browser_code(const pc::KeyDef& key) {
    if (key.name.empty()) return {};
    for (const BrowserKey& k : kBrowserKeys)
        if (k.name == key.name) return k.code;
    return {};
}

// The indices follow the standard layout of the web's Gamepad API. Shoulders, triggers and stick
// presses (4 to 7, 10 and 11) give no control, so button() passes nothing on for them.
std::optional<input::PadControl> standard_button(int button) {
    using input::PadControl;
    switch (button) {
    case 0:
        return input::PadControl::South;
    case 1:
        return input::PadControl::East;
    case 2:
        return input::PadControl::West;
    case 3:
        return input::PadControl::North;
    case 8:
        return input::PadControl::Back;
    case 9:
        return input::PadControl::Start;
    case 12:
        return input::PadControl::DpadUp;
    case 13:
        return input::PadControl::DpadDown;
    case 14:
        return input::PadControl::DpadLeft;
    case 15:
        return input::PadControl::DpadRight;
    default:
        return std::nullopt;
    }
}

void PagePads::begin() {
    polled_.clear();
}

void PagePads::button(input::LiveKeys& live, int pad, int button, bool pressed, double value) {
    if (pad < 0) return;
    // The pad counts as present even when this button maps to no control; otherwise end() could
    // report a connected pad as gone.
    if (std::find(polled_.begin(), polled_.end(), pad) == polled_.end()) polled_.push_back(pad);
    // An analog button counts as held past half its travel, even when it is not reported as
    // pressed.
    if (const auto control = standard_button(button))
        live.pad_control(number(pad), *control, pressed || value > 0.5);
}

void PagePads::axis(input::LiveKeys& live, int pad, int axis, double value) {
    if (pad < 0) return;
    if (std::find(polled_.begin(), polled_.end(), pad) == polled_.end()) polled_.push_back(pad);
    // Axis 0 is the left stick's horizontal in the standard layout; any other axis only marks the
    // pad as present.
    if (axis == 0) live.pad_stick(number(pad), value);
}

// With pads 0 and 1 known and only 1 polled, pad 0 is reported gone and 1 alone stays known. A
// poll that names no pad drops them all.
void PagePads::end(input::LiveKeys& live) {
    for (const int pad : known_)
        if (std::find(polled_.begin(), polled_.end(), pad) == polled_.end())
            live.pad_gone(number(pad));
    known_.swap(polled_);
    polled_.clear();
}

} // namespace web
