// One run of the demo, set up the same way by every front end: the machine
// of the run's settings and the key feed its keys come through.
//
// A key script's keys: on the virtual clock (headless) they are all given
// to the keyboard at once, each at its own cycle, since nothing joins them
// later; in real time they join the live keys through keys() as their
// ticks come (the front end's waits feed them, input/key_feed.h).
#pragma once

#include "input/key_feed.h"
#include "input/key_script.h"
#include "pc/machine.h"
#include "run/runner.h"

#include <vector>

namespace run {

class DemoRun {
  public:
    // `script` in due order, as parse_key_script returns it; every key that
    // reaches the keyboard through keys() is written to `log` too.
    DemoRun(const pc::MachineSettings& settings, std::vector<input::KeyEvent> script,
            input::KeyLog* log = nullptr);
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    pc::Machine& machine() { return machine_; }
    input::KeyFeed& keys() { return keys_; }

    // Runs the program to its end, or until the host stops it (run_demo).
    record::RunOutcome run() { return run_demo(machine_); }

  private:
    pc::Machine machine_;
    input::KeyFeed keys_;
};

} // namespace run
