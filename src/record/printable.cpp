/*
 * Copies text through while escaping the bytes that could upset a terminal. The scan takes
 * printable ASCII as it is, asks utf8_length about bytes from 0x80 up, and escapes a single byte
 * when neither accepts it.
 */
#include "record/printable.h"

namespace record {

namespace {

void put_hex(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

// The length of the UTF-8 sequence at `s` (2 to 4) when it is a valid one
// and not a C1 control (U+0080-U+009F), else 0.
std::size_t utf8_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The bounds test makes a sequence cut off by the end of the text invalid instead of reading
    // past it.
    const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    // C0 and C1 could only start overlong forms, so leads begin at C2. C2 9B is a control and
    // gives 0; C3 A9 gives 2.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) && !(c == 0xC2 && b(1) < 0xA0) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0; // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? utf8_length(bytes.substr(i)) : 0; n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // Only one byte is passed over, so E2 82 followed by A becomes \xe2\x82A and the A
            // survives.
            put_hex(out, c);
            ++i;
        }
    }
    return out;
}

} // namespace record
