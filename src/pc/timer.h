// The timer (8253 channel 0) and the BIOS's tick handling.
//
// At each tick the timer raises interrupt 8. The BIOS's interrupt 8 handler
// counts the tick in the double word at 0040:006C (wrapping at midnight,
// 1 573 040 ticks, and setting the flag at 0040:0070) and then calls
// interrupt 1Ch, the user tick hook, whose BIOS handler does nothing.
#pragma once

#include "pc/clock.h"
#include "pc/cpu.h"

#include <cstdint>

namespace pc {

class Machine;

class Timer {
public:
    // Ticks delivered so far (interrupts 8 raised).
    std::uint64_t ticks() const { return ticks_; }
    Cycles next_due() const { return tick_due(ticks_ + 1); }
    // Raises interrupt 8 for the next tick.
    void deliver(Machine& m);

private:
    std::uint64_t ticks_ = 0;
};

void bios_int08(Regs& r);
void bios_iret(Regs& r);

} // namespace pc
