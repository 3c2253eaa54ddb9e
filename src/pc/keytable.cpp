/*
 * Maps key names to the bytes a key sends when it goes down and up, and back to names. A name is
 * looked up in a fixed table, while the form "sc:" plus hex digits picks an entry from a second
 * table built on first use. Both tables last as long as the program, so callers may keep the
 * KeyDef pointers they get.
 */
#include "pc/keytable.h"

#include <array>
#include <cstdio>

namespace pc {

namespace {

// Set in a make code to form the break code, so make codes must stay below 80h.
constexpr std::uint8_t kBreakBit = 0x80;
constexpr std::uint8_t kPrefix = 0xE0;

// A key that sends one make code.
constexpr KeyDef plain(std::string_view name, std::uint8_t make) {
    // For esc this gives make 01h and break 81h, one byte each, and the key repeats.
    return {name, {make}, 1, {static_cast<std::uint8_t>(make | kBreakBit)}, 1, true};
}

// A grey key: the same code with the prefix E0h before it.
constexpr KeyDef grey(std::string_view name, std::uint8_t make) {
    // The prefix goes before the break code too: home sends E0 47 going down and E0 C7 coming up.
    return {name, {kPrefix, make}, 2, {kPrefix, static_cast<std::uint8_t>(make | kBreakBit)}, 2,
            true};
}

// Names must stay unique, since a lookup returns the first match. Codes may recur with and without
// the prefix: kp7 is 47h and home is E0 47. The last two entries are spelled out because neither
// helper fits them; pause sends everything when it goes down, has no break bytes and must not
// repeat.
constexpr KeyDef kKeys[] = {
    plain("esc", 0x01),
    plain("kp1", 0x4F),
    plain("kp2", 0x50),
    plain("kp3", 0x51),
    plain("kp4", 0x4B),
    plain("kp5", 0x4C),
    plain("kp6", 0x4D),
    plain("kp7", 0x47),
    plain("kp8", 0x48),
    plain("kp9", 0x49),
    plain("kp0", 0x52),
    plain("kpdot", 0x53),
    grey("kpenter", 0x1C),
    plain("kpplus", 0x4E),
    plain("kpminus", 0x4A),
    plain("kpstar", 0x37),
    grey("kpslash", 0x35),
    plain("numlock", 0x45),
    grey("home", 0x47),
    grey("end", 0x4F),
    grey("pgup", 0x49),
    grey("pgdn", 0x51),
    grey("ins", 0x52),
    grey("del", 0x53),
    grey("left", 0x4B),
    grey("right", 0x4D),
    grey("up", 0x48),
    grey("down", 0x50),
    plain("enter", 0x1C),
    plain("space", 0x39),
    plain("tab", 0x0F),
    plain("backspace", 0x0E),
    plain("a", 0x1E),
    plain("b", 0x30),
    plain("c", 0x2E),
    plain("d", 0x20),
    plain("e", 0x12),
    plain("f", 0x21),
    plain("g", 0x22),
    plain("h", 0x23),
    plain("i", 0x17),
    plain("j", 0x24),
    plain("k", 0x25),
    plain("l", 0x26),
    plain("m", 0x32),
    plain("n", 0x31),
    plain("o", 0x18),
    plain("p", 0x19),
    plain("q", 0x10),
    plain("r", 0x13),
    plain("s", 0x1F),
    plain("t", 0x14),
    plain("u", 0x16),
    plain("v", 0x2F),
    plain("w", 0x11),
    plain("x", 0x2D),
    plain("y", 0x15),
    plain("z", 0x2C),
    plain("1", 0x02),
    plain("2", 0x03),
    plain("3", 0x04),
    plain("4", 0x05),
    plain("5", 0x06),
    plain("6", 0x07),
    plain("7", 0x08),
    plain("8", 0x09),
    plain("9", 0x0A),
    plain("0", 0x0B),
    plain("minus", 0x0C),
    plain("equals", 0x0D),
    plain("lbracket", 0x1A),
    plain("rbracket", 0x1B),
    plain("backslash", 0x2B),
    plain("semicolon", 0x27),
    plain("quote", 0x28),
    plain("backquote", 0x29),
    plain("comma", 0x33),
    plain("period", 0x34),
    plain("slash", 0x35),
    plain("f1", 0x3B),
    plain("f2", 0x3C),
    plain("f3", 0x3D),
    plain("f4", 0x3E),
    plain("f5", 0x3F),
    plain("f6", 0x40),
    plain("f7", 0x41),
    plain("f8", 0x42),
    plain("f9", 0x43),
    plain("f10", 0x44),
    plain("f11", 0x57),
    plain("f12", 0x58),
    plain("lshift", 0x2A),
    plain("rshift", 0x36),
    plain("lctrl", 0x1D),
    grey("rctrl", 0x1D),
    plain("lalt", 0x38),
    grey("ralt", 0x38),
    grey("lwin", 0x5B),
    grey("rwin", 0x5C),
    grey("menu", 0x5D),
    plain("capslock", 0x3A),
    plain("scrolllock", 0x46),
    {"prtsc", {0xE0, 0x2A, 0xE0, 0x37}, 4, {0xE0, 0xB7, 0xE0, 0xAA}, 4, true},
    {"pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6, {}, 0, false},
};

// The raw keys sc:01-sc:7F, then sc:E001-sc:E07F.
const std::array<KeyDef, 254>& raw_keys() {
    // Built once, on the first call, and never changed, so pointers into it stay valid.
    static const std::array<KeyDef, 254> pool = [] {
        std::array<KeyDef, 254> keys{};
        for (int c = 1; c <= 0x7F; ++c) {
            const auto code = static_cast<std::uint8_t>(c);
            // Code c goes to index c - 1 and its prefixed twin 127 places further on: 47h is at 70
            // and E0 47 at 197. The names are left empty, which tells key_script_name to rebuild
            // them from the bytes.
            keys[static_cast<std::size_t>(c - 1)] = plain({}, code);
            keys[static_cast<std::size_t>(c - 1 + 0x7F)] = grey({}, code);
        }
        return keys;
    }();
    return pool;
}

const KeyDef* raw_key(bool prefixed, std::uint8_t code) {
    // Code 0 would index before the array, and 80h without the prefix would land on the first
    // prefixed key.
    if (code < 1 || code > 0x7F) return nullptr;
    return &raw_keys()[static_cast<std::size_t>(code - 1 + (prefixed ? 0x7F : 0))];
}

// The digit's value in either letter case, or -1 for any other character.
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
    // One bad digit spoils the pair; "E0" gives 14 * 16 + 0 = 224.
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

const KeyDef* named(std::string_view name) {
    // An exact, case-sensitive match, so "Esc" is not found.
    for (const KeyDef& k : kKeys)
        if (k.name == name) return &k;
    return nullptr;
}

} // namespace

std::span<const KeyDef> key_table() { return kKeys; }

const KeyDef* key_by_name(std::string_view name) {
    constexpr std::string_view kRaw = "sc:";
    // substr stops at the end of a name shorter than the prefix, so such a name simply compares
    // unequal and is looked up in the table.
    if (name.substr(0, kRaw.size()) != kRaw) return name.empty() ? nullptr : named(name);
    std::string_view hex = name.substr(kRaw.size());
    bool prefixed = false;
    if (hex.size() == 4) {
        // Four digits are accepted only when the first two are E0, so "sc:E11D" is no key.
        if (hex_byte(hex.substr(0, 2)) != kPrefix) return nullptr;
        prefixed = true;
        hex = hex.substr(2);
    }
    // Any length other than two digits fails here, and codes 00 and 80 to FF are turned down by
    // raw_key.
    const int code = hex_byte(hex);
    return code < 0 ? nullptr : raw_key(prefixed, static_cast<std::uint8_t>(code));
}

// The result can be given back to key_by_name for any key that came from it. Raw names come out
// with capital digits, so "sc:e04b" returns as "sc:E04B", and "sc:47" keeps that form although kp7
// sends the same bytes.
std::string key_script_name(const KeyDef& k) {
    if (!k.name.empty()) return std::string(k.name);
    // Stays a bare "sc:" for a nameless key without make bytes, which key_by_name does not accept.
    char text[16] = "sc:";
    if (k.make_len >= 2 && k.make[0] == kPrefix)
        std::snprintf(text, sizeof text, "sc:E0%02X", k.make[1]);
    else if (k.make_len >= 1)
        std::snprintf(text, sizeof text, "sc:%02X", k.make[0]);
    return text;
}

} // namespace pc
