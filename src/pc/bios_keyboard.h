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

// The BIOS's interrupt 9 handler: reads the byte at port 60h and
//  - after E0h or E1h (bits 1 and 0 of 0040:0096h) reads the next byte as
//    a grey key, or as part of the Pause sequence E1 1D 45, which stores
//    nothing (the pause state, in which a real BIOS spins here until the
//    next key, is not kept);
//  - keeps Shift (bits 1/0 of 0040:0017h, left/right; E0 2A and E0 36, the
//    keyboard's fake shifts, are ignored), Ctrl and Alt (bits 2/3 of
//    0040:0017h; left ones also in bits 0/1 of 0040:0018h, right ones in
//    bits 2/3 of 0040:0096h), and Caps, Num and Scroll Lock (bits 6/5/4 of
//    0040:0017h, toggled when the key goes down, not by its repeats; held
//    in bits 6/5/4 of 0040:0018h; the lights in 0040:0097h), storing no key
//    for them or for any break code;
//  - for any other make code stores the key word at the tail (Alt first,
//    then Ctrl, then Shift; Caps Lock swaps Shift for letters, Num Lock for
//    the keypad; grey keys have E0h as low byte; the Num Lock off keypad
//    gives scan << 8). A repeat is another make code and stores another
//    word. Alt with keypad digits types a number, stored (scan 0) when the
//    last Alt comes up. Insert toggles bit 7 of 0040:0017h.
//  - E0 46 (Ctrl-Break) empties the buffer, stores 0000h, calls
//    interrupt 1Bh and sets bit 7 of 0040:0071h; E0 37 (Print Screen)
//    calls interrupt 05h; FAh (acknowledge) sets bit 4 of 0040:0097h.
// Words are stored as the enhanced BIOS service (interrupt 16h function
// 10h) hands them out, without the F0h markers some BIOSes keep inside the
// buffer. Ctrl-Alt-Del does not reset the machine. Acknowledging the byte
// and the end of interrupt have no effect to emulate.
void bios_int09(Regs& r);

} // namespace pc
