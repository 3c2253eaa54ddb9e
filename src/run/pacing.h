// The one real-time wait of every front end with a user at it (the window,
// the browser page): the machine's wait for its next due event, against a
// RealTimeClock, with the host's events and the live keys coming in.
//
// The loop takes the host's events, gives the keyboard the key script's
// events and the held-back releases due by now (LiveKeys::feed), and ends
// the wait early when the keyboard took a change or the host asks (so that
// the machine looks again at what is due), or when `due` has come. Between
// two looks it sleeps in the host's own wait until the earlier of `due` and
// the next waiting key event, or until host events come: nothing spins.
//
// A front end gives only what is its own: how to take the events it has
// now, and how to sleep until a cycle or until its events come.
#pragma once

#include "input/live_keys.h"
#include "pc/clock.h"
#include "run/real_time_clock.h"

namespace host {

class HostEvents {
  public:
    virtual ~HostEvents() = default;
    // Takes the events the host has now, without waiting. True when one of
    // them asks the machine to look again (a request to stop).
    virtual bool take_events() = 0;
    // Sleeps until the clock reaches `until` or host events come (waking a
    // little late is harmless, early only loops again), taking what came.
    // True as take_events().
    virtual bool wait_events(pc::Cycles until) = 0;
};

// The machine's wait until cycle `due` (pc::RealTimeHost::wait_until):
// true when `due` was reached, false when something new came first. The
// clock first drops the whole ticks it is behind (RealTimeClock::catch_up).
bool wait_in_real_time(RealTimeClock& clock, LiveKeys& live, HostEvents& host, pc::Cycles due);

// Whole milliseconds to wait for `left`, rounded up, at least 1 and at most
// 1000 (long waits are taken a second at a time).
int wait_ms(std::chrono::nanoseconds left);

} // namespace host
