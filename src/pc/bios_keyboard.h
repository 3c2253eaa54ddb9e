// The BIOS's keyboard services: its interrupt 9 handler, which turns the
// keyboard's bytes into key words in the BIOS keyboard buffer, and the
// buffer itself.
//
// Buffer: 16 words from 0040:001E; the head word at 0040:001A is where the
// next key is read, the tail word at 0040:001C where the next one is stored;
// empty when they are equal, full at 15 keys (a key that finds it full is
// dropped). Each word is scan code << 8 | ASCII.
#pragma once

#include "pc/cpu.h"

#include <cstdint>
#include <optional>

namespace pc {

class Machine;

constexpr std::uint16_t kKbdHeadOff = 0x1A;
constexpr std::uint16_t kKbdTailOff = 0x1C;
constexpr std::uint16_t kKbdBufferStart = 0x1E;
constexpr std::uint16_t kKbdBufferEnd = 0x3E;

// Stores a key word at the tail; false when the buffer is full.
bool bios_store_key(Machine& m, std::uint16_t word);
// Takes the key word at the head, if any.
std::optional<std::uint16_t> bios_take_key(Machine& m);

void bios_int09(Regs& r);

} // namespace pc
