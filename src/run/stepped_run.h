// A run that its caller steps: the caller asks the program to go on up to
// a cycle (or for one more timer tick) and gets control back as soon as
// the program waits for an event after that point. A front end that is
// called once per frame (a libretro core) drives the demo this way, while
// the program's code keeps its own blocking waits (Dly_time's halt, delay,
// getch).
//
// It is the one driver (HostRun, host_run.h) on a host whose caller steps
// it. The program, HostRun::run(), runs on a thread of its own; the host
// it runs on is this run's own:
//
// - wait_events is where the program's thread hands control back to the
//   caller: a wait that ends within the time the caller has let pass ends
//   at once, its time passing in no time; one that ends after it hands
//   control back and blocks until the next step.
// - time() is the time the program has reached within that: each wait
//   moves it to the cycle the driver waits for, never past the step's end.
//   So the driver's wait delivers every event at its own cycle and never
//   finds itself a whole tick behind (RealTimeClock::catch_up drops
//   nothing): what the program does and at which tick never depends on
//   when or how often the caller calls; stepping one tick at a time or a
//   thousand at once gives the same frames, and the r-th step_tick()
//   delivers tick r.
// - take_events hands the step's input to the run's live keys
//   (HostRun::live), at the program's first look in the step: a change
//   given with k ticks delivered reaches the keyboard at cycle
//   (k + 1) x 65536, where a key script's line "k+1 down KEY" puts it, and
//   the live keys' short-press rule holds.
// - show is where the step's frame is taken: the driver shows the screen
//   at a wait when it changed, so after a step screen() is the program's
//   picture at its last wait (the frame it last presented). A text screen
//   (the program's end) is not its picture: the last one stays.
//
// Only one side runs at a time: the caller is blocked inside step_to()
// while the program runs, and the program is parked inside its wait while
// the caller runs. So nothing of the machine needs a lock, and the caller
// may read the machine (the VGA, the timer) between two steps.
//
// Destroying the run while the program is parked stops it at that wait
// (pc::HostStop, unwound by the runner) and joins its thread.
//
// One program per process: the library's globals are the program's, as on
// DOS, so only one stepped run may have started and not ended at a time
// (starting a second one throws std::logic_error); destroy the old run
// before stepping a new one.
#pragma once

#include "input/key_script.h"
#include "input/live_keys.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "record/frame.h"
#include "run/runner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace run {

class SteppedRun {
  public:
    // What the caller hands the run's live keys at a step's start.
    using Input = std::function<void(input::LiveKeys&)>;

    // The machine of `settings` on the caller's time (settings.clock is not
    // read), with `script` joining its keys as their ticks come. The
    // program has not started yet: the first step loads and starts it.
    explicit SteppedRun(pc::MachineSettings settings, std::vector<input::KeyEvent> script = {});
    ~SteppedRun();
    SteppedRun(const SteppedRun&) = delete;
    SteppedRun& operator=(const SteppedRun&) = delete;

    pc::Machine& machine();

    // Hands `input` to the live keys, delivers every event due at or before
    // cycle `end` and runs the program until it waits for one due after it.
    // True while the program runs on; false once it has ended (outcome()),
    // at this step or before. An exception that left the program (anything
    // but its exit or a host stop) is thrown here.
    bool step_to(pc::Cycles end, const Input& input = {});
    // One tick more: with k ticks delivered, delivers tick k + 1 and the
    // events before tick k + 2's cycle, step_to(tick_due(k + 2) - 1). So
    // the r-th step of a fresh run ends where i3demo --headless
    // --max-ticks r ends. (step_to(0) runs the program's start-up alone.)
    bool step_tick(const Input& input = {});

    bool ended() const { return outcome_.has_value(); }
    // How the program ended; nothing while it runs.
    const std::optional<record::RunOutcome>& outcome() const { return outcome_; }

    // The program's picture as the driver last showed it (black before
    // the first), and how many times it has been shown: a step after which
    // shows() is unchanged showed nothing new.
    const record::ScreenFrame& screen() const;
    std::uint64_t shows() const;

  private:
    class Handshake;

    std::unique_ptr<Handshake> handshake_;
    std::optional<record::RunOutcome> outcome_;
};

} // namespace run
