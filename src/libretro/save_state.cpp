/*
 * Packs a session's input history into a fixed-size block of bytes and unpacks it again. Encoding
 * checks the limits before it writes anything; decoding checks the header first and then replays
 * the presses and releases in order, so a history that could not have been played is refused with
 * a reason.
 */
#include "libretro/save_state.h"

#include <cstring>

namespace libretro {

namespace {

// Holds a zero byte inside and no terminator at the end, so it is copied and compared by its size
// of 8, not as a C string.
constexpr char kMagic[8] = {'i', '3', 'd', 'e', 'm', 'o', '\0', 's'};
constexpr std::uint32_t kVersion = 1;

// Shifts make the byte order the same on any host: 0x12345678 is stored as 78 56 34 12.
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    // Widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

bool encode_state(const SaveState& s, std::span<std::uint8_t> out) {
    if (out.size() < kStateBytes || s.runs > kMaxRuns || s.changes.size() > kMaxChanges)
        return false;
    // Clears the unused tail and the last byte of each change, which the loop below does not
    // write.
    std::memset(out.data(), 0, kStateBytes);
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    put32(out.data() + 8, kVersion);
    put32(out.data() + 12, s.content_crc);
    put32(out.data() + 16, s.runs);
    put32(out.data() + 20, static_cast<std::uint32_t>(s.changes.size()));
    std::uint8_t* p = out.data() + kStateHeader;
    for (const InputChange& c : s.changes) {
        put32(p, c.run);
        p[4] = static_cast<std::uint8_t>(c.source);
        p[5] = static_cast<std::uint8_t>(c.source >> 8);
        p[6] = c.down ? 1 : 0;
        p += kChangeBytes;
    }
    return true;
}

std::optional<SaveState> decode_state(std::span<const std::uint8_t> in, std::uint16_t sources,
                                      std::string& why) {
    // The size test comes first, so the header fields below can be read without further checks.
    if (in.size() < kStateHeader || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
        why = "not a save state of this core";
        return std::nullopt;
    }
    const std::uint32_t version = get32(in.data() + 8);
    if (version != kVersion) {
        why = "a save state of format " + std::to_string(version) + ", not " +
              std::to_string(kVersion);
        return std::nullopt;
    }
    SaveState s;
    s.content_crc = get32(in.data() + 12);
    s.runs = get32(in.data() + 16);
    const std::uint32_t n = get32(in.data() + 20);
    if (s.runs > kMaxRuns) {
        why = "the state's " + std::to_string(s.runs) + " runs are more than a day's " +
              std::to_string(kMaxRuns);
        return std::nullopt;
    }
    // With n = 3 the input needs 24 + 3 * 8 = 48 bytes; a block shorter than kStateBytes is
    // accepted if its changes fit.
    if (n > kMaxChanges || kStateHeader + std::size_t{n} * kChangeBytes > in.size()) {
        why = "the state's " + std::to_string(n) + " input changes do not fit in its " +
              std::to_string(in.size()) + " bytes";
        return std::nullopt;
    }
    std::vector<bool> down(sources, false);
    s.changes.reserve(n);
    const std::uint8_t* p = in.data() + kStateHeader;
    for (std::uint32_t i = 0; i < n; ++i, p += kChangeBytes) {
        const InputChange c{get32(p), static_cast<std::uint16_t>(p[4] | p[5] << 8), p[6] == 1};
        const std::string at = "input change " + std::to_string(i + 1) + ": ";
        // Equal runs are allowed, since several inputs can change at the start of one run.
        if (c.run == 0 || c.run > s.runs || (!s.changes.empty() && c.run < s.changes.back().run)) {
            why = at + "run " + std::to_string(c.run) + " is out of order";
            return std::nullopt;
        }
        // Has to come before down is indexed by the source.
        if (c.source >= sources || p[6] > 1 || p[7] != 0) {
            why = at + "not an input of this core";
            return std::nullopt;
        }
        if (down[c.source] == c.down) {
            why = at + (c.down ? "a press of an input already down"
                               : "a release of an input that is up");
            return std::nullopt;
        }
        down[c.source] = c.down;
        s.changes.push_back(c);
    }
    return s;
}

} // namespace libretro
