// The core's save state: the content it was taken on, the runs played so
// far and every change of the front end's input, by run. The machine is
// deterministic, so a run replayed from its start with the same input
// changes at the same runs shows the same frames; loading a state is that
// replay (the program's own memory is never written out or read back).
//
// Layout (little-endian, kStateBytes long, the size the front end is told
// once: the changes that do not fill it are followed by zeros):
//
//   offset  size
//   0       8     "i3demo\0s" (magic)
//   8       4     format version, 1
//   12      4     CRC-32 of the content's eight files, in load order
//   16      4     runs played, at most kMaxRuns
//   20      4     number of changes n, at most kMaxChanges
//   24      8n    each change: run (u32, 1 to runs, non-decreasing),
//                 source (u16, an input source below kSources), down (u8,
//                 0 or 1, each source alternating from up), 0 (u8)
//
// A state is outside input: decode_state checks every field and says in
// one line what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace libretro {

struct InputChange {
    std::uint32_t run;    // the run at whose start it was read
    std::uint16_t source; // a pad button or a keyboard key (Session's numbering)
    bool down;
};

struct SaveState {
    std::uint32_t content_crc = 0;
    std::uint32_t runs = 0;
    std::vector<InputChange> changes;
};

// A day of timer ticks (the BIOS's count wraps at midnight): the longest
// session a state holds, so that any state loads in bounded time.
constexpr std::uint32_t kMaxRuns = 1573040;
constexpr std::size_t kMaxChanges = 65536;
constexpr std::size_t kStateHeader = 24;
constexpr std::size_t kChangeBytes = 8;
constexpr std::size_t kStateBytes = kStateHeader + kMaxChanges * kChangeBytes;

// Writes `s` into `out` (at least kStateBytes). False when it does not fit
// the format (more runs or changes than it holds) or `out` is too small.
bool encode_state(const SaveState& s, std::span<std::uint8_t> out);

// Reads a state whose sources must be below `sources`; on a fault, nothing
// and `why` says what is wrong.
std::optional<SaveState> decode_state(std::span<const std::uint8_t> in, std::uint16_t sources,
                                      std::string& why);

} // namespace libretro
