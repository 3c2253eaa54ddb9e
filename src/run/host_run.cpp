#include "run/host_run.h"

#include <algorithm>
#include <utility>

namespace run {

HostRun::HostRun(Host& host, pc::Machine& m, input::KeyFeed& keys, input::KeyMap map)
    : host_(host), machine_(m), clock_([&host] { return host.time(); }),
      live_(keys, std::move(map), [&m] { return m.timer().ticks(); }) {}

HostRun::~HostRun() {
    if (host_.clock_mode() == pc::ClockMode::RealTime) machine_.set_real_time_host(nullptr);
}

record::RunOutcome HostRun::run() {
    if (host_.clock_mode() == pc::ClockMode::RealTime) {
        // Cycle 0 is now.
        clock_ = RealTimeClock([this] { return host_.time(); });
        machine_.set_real_time_host(this);
    }
    running_ = true;
    const record::RunOutcome outcome = run_demo(machine_);
    running_ = false;
    show_if_changed();
    if (catch_up_to_) caught_up(); // the program ended before the tick
    return outcome;
}

void HostRun::stop(pc::StopReason reason) {
    machine_.request_stop(reason);
    stopping_ = true;
}

void HostRun::show_if_changed() {
    const std::uint64_t g = machine_.vga().generation();
    if (shown_generation_ == g) return;
    shown_generation_ = g;
    host_.show(machine_);
}

bool HostRun::wait_until(pc::Cycles due) {
    if (catch_up_to_) return catch_up_wait(due);
    show_if_changed();
    clock_.catch_up(due);
    bool news = false;
    for (;;) {
        news |= take_events();
        // Key events due by now go first: one due with `due` itself comes
        // before the event at `due`, as headless.
        const pc::Cycles now = clock_.now();
        live_.feed(now);
        news |= live_.take_news();
        if (news) return false;
        if (now >= due) return true;
        news |= wait_events(std::min(due, live_.next_due()));
    }
}

bool HostRun::take_events() {
    host_.take_events(*this);
    return std::exchange(stopping_, false);
}

bool HostRun::wait_events(pc::Cycles until) {
    host_.wait_events(*this, clock_.until(until));
    return std::exchange(stopping_, false);
}

// While catching up: the host's time jumps to each due event (or waiting
// key event) at once, as a headless run's virtual clock does, and nothing
// is shown or polled until the tick is reached.
bool HostRun::catch_up_wait(pc::Cycles due) {
    host_.catching_up(*this);
    if (std::exchange(stopping_, false)) return false;
    const pc::Cycles end = pc::tick_due(*catch_up_to_ + 1);
    for (;;) {
        const pc::Cycles now = clock_.now();
        live_.feed(now);
        if (live_.take_news() || std::exchange(stopping_, false)) return false;
        if (now >= due) return true;
        const pc::Cycles next = std::min(due, live_.next_due());
        if (next >= end) {
            caught_up();
            return false; // the program waits on, paused, as any run does
        }
        host_.skip(clock_.until(next));
    }
}

void HostRun::caught_up() {
    catch_up_to_.reset();
    show_if_changed();
    host_.caught_up(*this);
}

int wait_ms(std::chrono::nanoseconds left) {
    if (left >= std::chrono::seconds(1)) return 1000;
    return static_cast<int>(std::max<std::int64_t>((left.count() + 999999) / 1000000, 1));
}

} // namespace run
