// A run that a host steps: the host asks the program to go on up to a
// cycle (or for one more timer tick) and gets control back as soon as the
// program waits for an event after that point. A host that is called once
// per frame (a libretro front end) drives the demo this way, while the
// program's code keeps its own blocking waits (Dly_time's halt, delay,
// getch).
//
// The program runs on a thread of its own, and only one side runs at a
// time: the host is blocked inside step_to() while the program runs, and
// the program is parked inside its wait while the host runs. So nothing of
// the machine needs a lock, and the host may read the machine (the VGA,
// the timer) and hand it keys between two steps.
//
// Time is the machine's own: every event is delivered at its own cycle
// (virtual clock), so what the program does and at which tick never
// depends on when or how often the host calls; stepping one tick at a time
// or a thousand at once gives the same frames.
//
// Keys between steps go in through keys() (or a LiveKeys over it, whose
// rule puts a change handed over after k ticks at cycle (k + 1) x 65536);
// a host that holds back releases (LiveKeys) gives them with
// LiveKeys::feed(end) before step_to(end).
//
// Destroying the run while the program is parked stops it at that wait
// (pc::HostStop, unwound by the runner) and joins its thread.
//
// One program per process: the library's globals are the program's, as on
// DOS, so only one stepped run may have started and not ended at a time
// (starting a second one throws std::logic_error); destroy the old run
// before stepping a new one.
#pragma once

#include "input/key_feed.h"
#include "input/key_script.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "run/demo_run.h"
#include "run/runner.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace host {

class SteppedRun {
  public:
    // The machine of `settings` on the virtual clock (settings.clock is not
    // read), with `script` given to its keyboard ahead, as headless. The
    // program has not started yet: the first step loads and starts it.
    explicit SteppedRun(pc::MachineSettings settings, std::vector<KeyEvent> script = {});
    ~SteppedRun();
    SteppedRun(const SteppedRun&) = delete;
    SteppedRun& operator=(const SteppedRun&) = delete;

    pc::Machine& machine() { return run_.machine(); }
    KeyFeed& keys() { return run_.keys(); }

    // Delivers every event due at or before cycle `end` and runs the
    // program until it waits for one due after it. True while the program
    // runs on; false once it has ended (outcome()), at this step or before.
    // An exception that left the program (anything but its exit or a host
    // stop) is thrown here.
    bool step_to(pc::Cycles end);
    // One tick more: with k ticks delivered, delivers tick k + 1 and the
    // events before tick k + 2's cycle, step_to(tick_due(k + 2) - 1). So
    // the r-th step of a fresh run ends where i3demo --headless
    // --max-ticks r ends. (step_to(0) runs the program's start-up alone.)
    bool step_tick();

    bool ended() const { return outcome_.has_value(); }
    // How the program ended; nothing while it runs.
    const std::optional<RunOutcome>& outcome() const { return outcome_; }

  private:
    // The program's side of the handshake: the machine's wait hook.
    class Wait final : public pc::RealTimeHost {
      public:
        explicit Wait(SteppedRun& run) : run_(run) {}
        pc::Cycles now();
        bool wait_until(pc::Cycles due) override;

      private:
        SteppedRun& run_;
    };

    enum class Turn { Host, Program };

    void program_thread();
    // Gives the turn to the other side and waits until it is ours again.
    void hand_over(std::unique_lock<std::mutex>& lock, Turn to);

    DemoRun run_;
    Wait wait_;
    std::optional<RunOutcome> outcome_;
    std::exception_ptr failure_;
    bool finished_ = false; // the program's thread has left the program

    std::mutex mutex_;
    std::condition_variable turn_changed_;
    Turn turn_ = Turn::Host;
    pc::Cycles end_ = 0;
    std::thread thread_;
};

} // namespace host
