// Time on the emulated PC, counted in cycles of the timer's input clock.
//
// The 8253 timer runs from a 1 193 182 Hz clock; the BIOS leaves channel 0
// at its largest count, so its interrupt (a "tick") comes every 65 536
// cycles, 18.2065 times a second. Tick n (n >= 1) is due at cycle
// n * 65 536; there is no tick 0.
//
// Virtual clock (recordings, tests): time moves only inside the program's
// waits; all code between two waits runs at one cycle, and a wait jumps
// straight to the next due event. Real-time clock (a host with a user at
// it): the same schedule, event for event at the same cycles, and the
// host's clock only says when each may come (a late host delivers it late,
// never at another cycle).
#pragma once

#include <cstdint>
#include <limits>

namespace pc {

using Cycles = std::uint64_t;

constexpr Cycles kTimerHz = 1193182;
constexpr Cycles kTickCycles = 65536;
constexpr Cycles kNever = std::numeric_limits<Cycles>::max();

constexpr Cycles tick_due(std::uint64_t n) { return n * kTickCycles; }
constexpr Cycles ms_to_cycles(std::uint64_t ms) { return ms * kTimerHz / 1000; }

enum class ClockMode { Virtual, RealTime };

// A host that runs the machine in real time supplies its wait.
// `wait_until` sleeps until the host's clock reaches `due` or host input
// arrives (which the host gives the machine's keyboard at a cycle of the
// machine's own, the next tick boundary); it returns true when `due` was
// reached.
class RealTimeHost {
public:
    virtual ~RealTimeHost() = default;
    virtual bool wait_until(Cycles due) = 0;
};

} // namespace pc
