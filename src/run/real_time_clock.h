// The host's steady clock as the emulated PC's timer cycles, for a run in
// real time: cycle 0 is the moment the clock was made, and 1 193 182 cycles
// pass each second, so tick n is due n * 54.9254 ms after that.
//
// On the PC a frame that takes longer than a tick is followed at once by the
// next one and the missed ticks are not made up: the timer flag is raised
// again and again during the frame, and one wait consumes it. Here the
// ticks are delivered at the program's waits, one per wait, so a host that
// falls behind (a frame slower than a tick, the process stopped and resumed)
// would otherwise see a burst of back-to-back ticks. catch_up() drops the
// whole tick periods that the host is behind instead, keeping the tick
// grid: the late event is delivered at once, and the one after it comes when
// the rest of its period has passed, as on the PC.
#pragma once

#include "pc/clock.h"

#include <chrono>
#include <functional>

namespace run {

class RealTimeClock {
  public:
    // Steady time since some fixed moment.
    using Source = std::function<std::chrono::nanoseconds()>;

    explicit RealTimeClock(Source source = steady_source());

    pc::Cycles now() const;
    // How long until cycle `due`, rounded up to whole nanoseconds; zero once
    // it has come.
    std::chrono::nanoseconds until(pc::Cycles due) const;
    // Before an event due at `due` is delivered: when the clock is a whole
    // tick or more past it, those whole tick periods are dropped.
    void catch_up(pc::Cycles due);
    // The cycles dropped so far (a multiple of the tick period).
    pc::Cycles dropped() const { return dropped_; }

    static Source steady_source();

  private:
    Source source_;
    std::chrono::nanoseconds start_;
    pc::Cycles dropped_ = 0;
};

// Cycle and time conversions that do not overflow for any run length.
pc::Cycles cycles_in(std::chrono::nanoseconds t);
std::chrono::nanoseconds time_of(pc::Cycles c); // rounded up

} // namespace run
