// The one driver of a run on any host (host.h): it is the machine's
// real-time host (pc::RealTimeHost), and does for every front end what
// each would otherwise do again:
//
// - The wait. The machine's wait for its next due event goes against the
//   host's time (a RealTimeClock, which drops the whole ticks the host
//   fell behind). The loop takes the host's events, gives the keyboard the
//   key script's events and the held-back releases due by now
//   (LiveKeys::feed), and ends the wait early when the keyboard took a
//   change or the host asked to stop (so that the machine looks again at
//   what is due), or when `due` has come. Between two looks it sleeps in
//   the host's wait until the earlier of `due` and the next waiting key
//   event, or until host events come: nothing spins.
// - The live keys: the one live-input path (LiveKeys) on the run's key
//   feed, with the key map the host was given.
// - "Show when changed": at each wait, when the VGA's change counter has
//   moved since the host last showed it, the host shows the screen; the
//   program writes video memory only in its present step, a whole copy
//   between two waits, so a frame is never shown half old and half new.
// - Catching up: from the run's start up to a tick as fast as the machine
//   goes, the host's (paused) time jumping to each due event, then the
//   frame shown and the run waiting there.
//
// On a host of the virtual clock the driver only runs the program: the
// machine's waits jump to their events themselves.
#pragma once

#include "input/key_feed.h"
#include "input/live_keys.h"
#include "pc/machine.h"
#include "run/demo_run.h"
#include "run/host.h"
#include "run/real_time_clock.h"
#include "run/runner.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace run {

class HostRun final : public pc::RealTimeHost {
  public:
    // The run of `m` on `host`, its keys through `keys`, the host's keys
    // played through `map`.
    HostRun(Host& host, pc::Machine& m, input::KeyFeed& keys, input::KeyMap map = input::KeyMap());
    HostRun(Host& host, DemoRun& run, input::KeyMap map = input::KeyMap())
        : HostRun(host, run.machine(), run.keys(), std::move(map)) {}
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;
    ~HostRun() override;

    // Runs the program to its end, or until the host stops it (run_demo),
    // then shows what the screen holds at the end.
    record::RunOutcome run();
    // True while run() runs the program (not in its last show).
    bool running() const { return running_; }

    pc::Machine& machine() { return machine_; }
    input::LiveKeys& live() { return live_; }
    // The run's clock: the host's time, cycle 0 at the run's start.
    const RealTimeClock& clock() const { return clock_; }

    // Ends the run at its next wait: the wait returns, the machine sees the
    // stop.
    void stop(pc::StopReason reason = pc::StopReason::HostClosed);

    // Makes the run catch up to `tick` (see above) before it goes on: the
    // run stops there once tick is delivered and everything before the next
    // tick is done, as --max-ticks tick stops, and the host is told
    // (Host::caught_up). Called before run(); if the program ends before
    // the tick, the host is told at the end.
    void catch_up_to(std::uint64_t tick) { catch_up_to_ = tick; }
    bool catching_up() const { return catch_up_to_.has_value(); }
    // The tick a catch-up goes to, while it goes.
    std::optional<std::uint64_t> catch_up_target() const { return catch_up_to_; }
    // Ends a catch-up at the tick it has reached: the run shows that tick
    // and waits there, as at the end of any catch-up.
    void cancel_catch_up() {
        if (catch_up_to_) catch_up_to_ = machine_.timer().ticks();
    }

    // The host shows the screen if it changed since it last did.
    void show_if_changed();

    bool wait_until(pc::Cycles due) override;

  private:
    bool take_events();
    bool wait_events(pc::Cycles until);
    bool catch_up_wait(pc::Cycles due);
    void caught_up();

    Host& host_;
    pc::Machine& machine_;
    RealTimeClock clock_;
    input::LiveKeys live_;
    bool running_ = false;
    bool stopping_ = false; // stop() came: the wait ends to let the machine see it
    std::optional<std::uint64_t> catch_up_to_;
    std::optional<std::uint64_t> shown_generation_;
};

// Whole milliseconds to wait for `left`, rounded up, at least 1 and at most
// 1000 (long waits are taken a second at a time).
int wait_ms(std::chrono::nanoseconds left);

} // namespace run
