// The keys of a 101/102-key PC keyboard and what each one sends: a key's
// script name and the scan code set 1 bytes it sends going down (make) and
// coming up (break). Each host maps its own key codes to these keys
// in code of its own.
//
// The grey keys (the separate Home, End, arrows, Insert, Delete, Page Up and
// Down, keypad Enter and /, right Ctrl and Alt, the Windows and menu keys)
// send the prefix E0h before their code, on make and on break. Print Screen
// sends E0 2A E0 37 going down and E0 B7 E0 AA coming up; Pause sends
// E1 1D 45 E1 9D C5 going down, nothing coming up, and never repeats. The
// keyboard sends the bytes a key gives with no modifier held (Alt+PrtSc and
// Ctrl+Pause keep their plain sequences) and never sends the "fake shift"
// wrappers of the grey keys. The keypad sends its plain make codes, as with
// Num Lock off.
//
// Names: esc, kp0-kp9, kpdot, kpenter, kpplus, kpminus, kpstar, kpslash,
// numlock, home, end, pgup, pgdn, ins, del, left, right, up, down, enter,
// space, tab, backspace, a-z, 0-9, minus, equals, lbracket, rbracket,
// backslash, semicolon, quote, backquote, comma, period, slash, f1-f12,
// lshift, rshift, lctrl, rctrl, lalt, ralt, lwin, rwin, menu, capslock,
// scrolllock, prtsc, pause. A raw key is named sc:HH or sc:E0HH (two hex
// digits 01-7F, either case): it sends that make code (with E0 before it
// for sc:E0HH) going down and the code + 80h coming up, and repeats.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

struct KeyDef {
    std::string_view name; // empty for a raw key
    std::uint8_t make[6];
    std::uint8_t make_len;
    std::uint8_t brk[4];
    std::uint8_t brk_len;
    bool repeats;
};

// Every named key, once.
std::span<const KeyDef> key_table();

// The key with this name, or a raw key for sc:HH / sc:E0HH; nullptr for any
// other text.
const KeyDef* key_by_name(std::string_view name);

// The name a key script uses for the key: its name, or sc:HH / sc:E0HH
// (upper-case hex) for a key without one.
std::string key_script_name(const KeyDef& k);

} // namespace pc
