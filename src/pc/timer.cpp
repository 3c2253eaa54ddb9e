/*
 * Delivers timer ticks as interrupt 8 and keeps the BIOS tick count in emulated memory, passing
 * each tick on to the program's hook on 1Ch.
 */
#include "pc/timer.h"

#include "pc/machine.h"

namespace pc {

namespace {
constexpr std::uint16_t kTickCountOff = 0x6C;
constexpr std::uint16_t kMidnightOff = 0x70;
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
} // namespace

void Timer::deliver(Machine& m) {
    // Counted before the handler runs, so next_due already names the following tick if the handler
    // itself waits.
    ++ticks_;
    Regs r;
    m.raise_interrupt(0x08, r);
}

void bios_int08(Regs&) {
    Machine& m = machine();
    const std::uint32_t base = kBiosDataSeg * 16u;
    std::uint32_t count = m.memory().read16(base + kTickCountOff) |
                          (static_cast<std::uint32_t>(m.memory().read16(base + kTickCountOff + 2)) << 16);
    // The count runs from 0 to 1800AFh; the next tick makes it 0.
    if (++count >= kTicksPerDay) {
        count = 0;
        m.memory().write8(base + kMidnightOff, 1);
    }
    m.memory().write16(base + kTickCountOff, static_cast<std::uint16_t>(count));
    m.memory().write16(base + kTickCountOff + 2, static_cast<std::uint16_t>(count >> 16));
    Regs r;
    m.raise_interrupt(0x1C, r);
}

void bios_iret(Regs&) {}

} // namespace pc
