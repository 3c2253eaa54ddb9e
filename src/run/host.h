// What a host gives a run: its clock and its waits, its events, its way to
// show a frame. Every front end implements this one interface and hands it
// to the one driver (HostRun, host_run.h), which does the rest the same way
// for all: the machine's waits, the live keys, "show when the screen
// changed", catching up to a tick.
//
// A host with a user at it (the window, the page) runs on the real-time
// clock: the run's cycle 0 is the host's time() when the run starts, and
// every wait of the program sleeps in the host's wait_events until the next
// due event of the machine or of the live keys, or until host input comes.
// A headless host runs on the virtual clock: the run never asks it the
// time, never waits in it, and shows nothing.
//
// A host whose caller wants control back at every wait (a front end that
// calls the emulator once per frame) implements wait_events as the point
// where the program's own stack hands control back and blocks until the
// caller runs it again; time() is then the time the caller has let pass.
// Nothing else changes: the driver sees one more host. SteppedRun
// (stepped_run.h) is that host, with the program on a thread of its own.
#pragma once

#include "pc/clock.h"

#include <chrono>

namespace pc {
class Machine;
}

namespace run {

class HostRun;

class Host {
  public:
    virtual ~Host() = default;

    // The clock the run goes by: RealTime (paced by time() and
    // wait_events) or Virtual (as fast as the machine goes).
    virtual pc::ClockMode clock_mode() const { return pc::ClockMode::RealTime; }
    // The host's steady time since some fixed moment.
    virtual std::chrono::nanoseconds time() = 0;
    // Takes the events the host has now, without waiting: keys, buttons
    // and sticks to run.live(), a request to end to run.stop().
    virtual void take_events(HostRun& run) = 0;
    // Sleeps for `left` at the most, or until host events come, and takes
    // what came as take_events does. Waking a little late is harmless,
    // early only loops again.
    virtual void wait_events(HostRun& run, std::chrono::nanoseconds left) = 0;
    // Shows the machine's screen (pc::Vga::visible_rgb): called at a wait
    // when video memory, the DAC or the mode changed since the last call,
    // and once when the run is over.
    virtual void show(pc::Machine& m) = 0;

    // While the run catches up to a tick (HostRun::catch_up_to): moves the
    // host's time on by `t` at once, without a wait. Only a host whose
    // clock can jump (a paused one) is asked to.
    virtual void skip(std::chrono::nanoseconds t) { (void)t; }
    // At each wait of a catch-up, before the time jumps on: a host that
    // must answer its user meanwhile (the page) may yield there now and
    // then; a stop asked for then ends the catch-up's wait.
    virtual void catching_up(HostRun& run) { (void)run; }
    // The run has caught up to the tick it was asked for, and its frame
    // has been shown; it waits on there.
    virtual void caught_up(HostRun& run) { (void)run; }
};

} // namespace run
