// The headless front end: a host of the virtual clock (run/host.h). It has
// no events and shows nothing; the run never waits for it, so time moves
// only when the program waits, straight to the next due event, and a run
// gives the same frames every time, as fast as the machine goes. What a
// headless run leaves is what it records (record/capture.h).
#pragma once

#include "run/host.h"

namespace headless {

class HeadlessHost final : public run::Host {
  public:
    pc::ClockMode clock_mode() const override { return pc::ClockMode::Virtual; }
    std::chrono::nanoseconds time() override { return {}; }
    void take_events(run::HostRun&) override {}
    void wait_events(run::HostRun&, std::chrono::nanoseconds) override {}
    void show(pc::Machine&) override {}
};

} // namespace headless
