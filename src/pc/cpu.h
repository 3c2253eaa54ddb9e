// The processor registers that interrupt services and driver calls pass.
//
// Routines of the emulated PC (BIOS services, the XMS driver, the program's
// interrupt handlers) are host functions given code addresses; a call
// through an interrupt vector or a far pointer hands them these registers.
#pragma once

#include <cstdint>

namespace pc {

struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    std::uint16_t flags = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
};

// A routine of the emulated PC: entered with the caller's registers, leaves
// its results in them.
using CodeFn = void (*)(Regs&);

} // namespace pc
