#include "pc/keytable.h"

#include <array>
#include <cstdio>

namespace pc {

namespace {

constexpr std::uint8_t kBreakBit = 0x80;
constexpr std::uint8_t kPrefix = 0xE0;

// A key that sends one make code.
constexpr KeyDef plain(std::string_view name, int sdl, std::string_view code, std::uint8_t make) {
    return {name, sdl, code, {make}, 1, {static_cast<std::uint8_t>(make | kBreakBit)}, 1, true};
}

// A grey key: the same code with the prefix E0h before it.
constexpr KeyDef grey(std::string_view name, int sdl, std::string_view code, std::uint8_t make) {
    return {name, sdl, code, {kPrefix, make}, 2, {kPrefix, static_cast<std::uint8_t>(make | kBreakBit)}, 2, true};
}

constexpr KeyDef kKeys[] = {
    plain("esc", 41, "Escape", 0x01),
    plain("kp1", 89, "Numpad1", 0x4F),
    plain("kp2", 90, "Numpad2", 0x50),
    plain("kp3", 91, "Numpad3", 0x51),
    plain("kp4", 92, "Numpad4", 0x4B),
    plain("kp5", 93, "Numpad5", 0x4C),
    plain("kp6", 94, "Numpad6", 0x4D),
    plain("kp7", 95, "Numpad7", 0x47),
    plain("kp8", 96, "Numpad8", 0x48),
    plain("kp9", 97, "Numpad9", 0x49),
    plain("kp0", 98, "Numpad0", 0x52),
    plain("kpdot", 99, "NumpadDecimal", 0x53),
    grey("kpenter", 88, "NumpadEnter", 0x1C),
    plain("kpplus", 87, "NumpadAdd", 0x4E),
    plain("kpminus", 86, "NumpadSubtract", 0x4A),
    plain("kpstar", 85, "NumpadMultiply", 0x37),
    grey("kpslash", 84, "NumpadDivide", 0x35),
    plain("numlock", 83, "NumLock", 0x45),
    grey("home", 74, "Home", 0x47),
    grey("end", 77, "End", 0x4F),
    grey("pgup", 75, "PageUp", 0x49),
    grey("pgdn", 78, "PageDown", 0x51),
    grey("ins", 73, "Insert", 0x52),
    grey("del", 76, "Delete", 0x53),
    grey("left", 80, "ArrowLeft", 0x4B),
    grey("right", 79, "ArrowRight", 0x4D),
    grey("up", 82, "ArrowUp", 0x48),
    grey("down", 81, "ArrowDown", 0x50),
    plain("enter", 40, "Enter", 0x1C),
    plain("space", 44, "Space", 0x39),
    plain("tab", 43, "Tab", 0x0F),
    plain("backspace", 42, "Backspace", 0x0E),
    plain("a", 4, "KeyA", 0x1E),
    plain("b", 5, "KeyB", 0x30),
    plain("c", 6, "KeyC", 0x2E),
    plain("d", 7, "KeyD", 0x20),
    plain("e", 8, "KeyE", 0x12),
    plain("f", 9, "KeyF", 0x21),
    plain("g", 10, "KeyG", 0x22),
    plain("h", 11, "KeyH", 0x23),
    plain("i", 12, "KeyI", 0x17),
    plain("j", 13, "KeyJ", 0x24),
    plain("k", 14, "KeyK", 0x25),
    plain("l", 15, "KeyL", 0x26),
    plain("m", 16, "KeyM", 0x32),
    plain("n", 17, "KeyN", 0x31),
    plain("o", 18, "KeyO", 0x18),
    plain("p", 19, "KeyP", 0x19),
    plain("q", 20, "KeyQ", 0x10),
    plain("r", 21, "KeyR", 0x13),
    plain("s", 22, "KeyS", 0x1F),
    plain("t", 23, "KeyT", 0x14),
    plain("u", 24, "KeyU", 0x16),
    plain("v", 25, "KeyV", 0x2F),
    plain("w", 26, "KeyW", 0x11),
    plain("x", 27, "KeyX", 0x2D),
    plain("y", 28, "KeyY", 0x15),
    plain("z", 29, "KeyZ", 0x2C),
    plain("1", 30, "Digit1", 0x02),
    plain("2", 31, "Digit2", 0x03),
    plain("3", 32, "Digit3", 0x04),
    plain("4", 33, "Digit4", 0x05),
    plain("5", 34, "Digit5", 0x06),
    plain("6", 35, "Digit6", 0x07),
    plain("7", 36, "Digit7", 0x08),
    plain("8", 37, "Digit8", 0x09),
    plain("9", 38, "Digit9", 0x0A),
    plain("0", 39, "Digit0", 0x0B),
    plain("minus", 45, "Minus", 0x0C),
    plain("equals", 46, "Equal", 0x0D),
    plain("lbracket", 47, "BracketLeft", 0x1A),
    plain("rbracket", 48, "BracketRight", 0x1B),
    plain("backslash", 49, "Backslash", 0x2B),
    plain("semicolon", 51, "Semicolon", 0x27),
    plain("quote", 52, "Quote", 0x28),
    plain("backquote", 53, "Backquote", 0x29),
    plain("comma", 54, "Comma", 0x33),
    plain("period", 55, "Period", 0x34),
    plain("slash", 56, "Slash", 0x35),
    plain("f1", 58, "F1", 0x3B),
    plain("f2", 59, "F2", 0x3C),
    plain("f3", 60, "F3", 0x3D),
    plain("f4", 61, "F4", 0x3E),
    plain("f5", 62, "F5", 0x3F),
    plain("f6", 63, "F6", 0x40),
    plain("f7", 64, "F7", 0x41),
    plain("f8", 65, "F8", 0x42),
    plain("f9", 66, "F9", 0x43),
    plain("f10", 67, "F10", 0x44),
    plain("f11", 68, "F11", 0x57),
    plain("f12", 69, "F12", 0x58),
    plain("lshift", 225, "ShiftLeft", 0x2A),
    plain("rshift", 229, "ShiftRight", 0x36),
    plain("lctrl", 224, "ControlLeft", 0x1D),
    grey("rctrl", 228, "ControlRight", 0x1D),
    plain("lalt", 226, "AltLeft", 0x38),
    grey("ralt", 230, "AltRight", 0x38),
    grey("lwin", 227, "MetaLeft", 0x5B),
    grey("rwin", 231, "MetaRight", 0x5C),
    grey("menu", 101, "ContextMenu", 0x5D),
    plain("capslock", 57, "CapsLock", 0x3A),
    plain("scrolllock", 71, "ScrollLock", 0x46),
    {"prtsc", 70, "PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, 4, {0xE0, 0xB7, 0xE0, 0xAA}, 4, true},
    {"pause", 72, "Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6, {}, 0, false},
};

constexpr int kSdlNonUsHash = 50;
constexpr int kSdlNonUsBackslash = 100;
constexpr std::uint8_t kIsoKey = 0x56;

// The raw keys sc:01-sc:7F, then sc:E001-sc:E07F.
const std::array<KeyDef, 254>& raw_keys() {
    static const std::array<KeyDef, 254> pool = [] {
        std::array<KeyDef, 254> keys{};
        for (int c = 1; c <= 0x7F; ++c) {
            const auto code = static_cast<std::uint8_t>(c);
            keys[static_cast<std::size_t>(c - 1)] = plain({}, 0, {}, code);
            keys[static_cast<std::size_t>(c - 1 + 0x7F)] = grey({}, 0, {}, code);
        }
        return keys;
    }();
    return pool;
}

const KeyDef* raw_key(bool prefixed, std::uint8_t code) {
    if (code < 1 || code > 0x7F) return nullptr;
    return &raw_keys()[static_cast<std::size_t>(code - 1 + (prefixed ? 0x7F : 0))];
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two hex digits, or -1.
int hex_byte(std::string_view s) {
    if (s.size() != 2) return -1;
    const int hi = hex_digit(s[0]);
    const int lo = hex_digit(s[1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

const KeyDef* named(std::string_view name) {
    for (const KeyDef& k : kKeys)
        if (k.name == name) return &k;
    return nullptr;
}

} // namespace

std::span<const KeyDef> key_table() { return kKeys; }

const KeyDef* key_by_name(std::string_view name) {
    constexpr std::string_view kRaw = "sc:";
    if (name.substr(0, kRaw.size()) != kRaw) return name.empty() ? nullptr : named(name);
    std::string_view hex = name.substr(kRaw.size());
    bool prefixed = false;
    if (hex.size() == 4) {
        if (hex_byte(hex.substr(0, 2)) != kPrefix) return nullptr;
        prefixed = true;
        hex = hex.substr(2);
    }
    const int code = hex_byte(hex);
    return code < 0 ? nullptr : raw_key(prefixed, static_cast<std::uint8_t>(code));
}

const KeyDef* key_by_sdl(int scancode) {
    if (scancode == 0) return nullptr;
    if (scancode == kSdlNonUsHash) return named("backslash");
    if (scancode == kSdlNonUsBackslash) return raw_key(false, kIsoKey);
    for (const KeyDef& k : kKeys)
        if (k.sdl_scancode == scancode) return &k;
    return nullptr;
}

const KeyDef* key_by_browser_code(std::string_view code) {
    if (code.empty()) return nullptr;
    if (code == "IntlBackslash") return raw_key(false, kIsoKey);
    if (code == "OSLeft") return named("lwin");
    if (code == "OSRight") return named("rwin");
    for (const KeyDef& k : kKeys)
        if (k.browser_code == code) return &k;
    return nullptr;
}

std::string key_script_name(const KeyDef& k) {
    if (!k.name.empty()) return std::string(k.name);
    char text[16] = "sc:";
    if (k.make_len >= 2 && k.make[0] == kPrefix)
        std::snprintf(text, sizeof text, "sc:E0%02X", k.make[1]);
    else if (k.make_len >= 1)
        std::snprintf(text, sizeof text, "sc:%02X", k.make[0]);
    return text;
}

} // namespace pc
