#include "web/page_run.h"

#include "web/page_bridge.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace web {

namespace {
pc::MachineSettings settings_for(std::filesystem::path dir) {
    pc::MachineSettings s;
    s.current_dir = std::move(dir);
    s.clock = pc::ClockMode::RealTime;
    return s;
}

// A paused wait wakes this often (to poll gamepads); a step or the end of
// the pause wakes it at once.
constexpr int kPausedPollMs = 250;
} // namespace

PageRun::PageRun(PageClock& clock, std::filesystem::path dir, std::vector<host::KeyEvent> script,
                 host::KeyLog* log)
    : page_clock_(clock), run_(settings_for(std::move(dir)), std::move(script), log),
      machine_(run_.machine()), clock_([&clock] { return clock.now(); }), keys_(run_.keys()),
      live_(keys_, host::KeyMap(), [this] { return machine_.timer().ticks(); }) {
    machine_.set_console([](std::string_view s) { page_console(s.data(), s.size()); });
    machine_.set_diagnostics([](std::string_view s) { page_diagnostic(s.data(), s.size()); });
}

host::RunOutcome PageRun::run() {
    clock_ = host::RealTimeClock([this] { return page_clock_.now(); });
    machine_.set_real_time_host(this);
    running_ = true;
    const host::RunOutcome outcome = run_.run();
    running_ = false;
    show_if_changed();
    if (catch_up_to_) caught_up(); // the program ended before the tick
    return outcome;
}

void PageRun::stop() {
    machine_.request_stop(pc::StopReason::WindowClosed);
    stopping_ = true;
}

void PageRun::step() {
    if (!running_ || !page_clock_.paused()) return;
    page_clock_.advance(clock_.until(pc::tick_due(machine_.timer().ticks() + 1)));
    wake_sleep();
}

void PageRun::branch_on_live_keys(std::function<void(std::uint64_t)> on_branch) {
    keys_.branch_on_live([this, told = std::move(on_branch)] { told(machine_.timer().ticks()); });
}

void PageRun::catch_up_to(std::uint64_t tick) {
    page_clock_.set_paused(true);
    catch_up_to_ = tick;
}

void PageRun::caught_up() {
    catch_up_to_.reset();
    show_if_changed();
    page_caught_up(static_cast<double>(machine_.timer().ticks()));
}

// While catching up: the paused clock jumps to each due event (or waiting
// key event) at once, as a headless run's virtual clock does, and nothing
// is shown or polled until the tick is reached.
bool PageRun::catch_up_wait(pc::Cycles due) {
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
        page_clock_.advance(clock_.until(next));
    }
}

bool PageRun::wait_until(pc::Cycles due) {
    if (catch_up_to_) return catch_up_wait(due);
    show_if_changed();
    return host::wait_in_real_time(clock_, live_, *this, due);
}

bool PageRun::take_events() {
    page_wake(); // the page hands over what it polls (gamepads)
    return std::exchange(stopping_, false);
}

bool PageRun::wait_events(pc::Cycles until) {
    page_sleep(page_clock_.browser_ms_for(clock_.until(until), kPausedPollMs));
    return std::exchange(stopping_, false);
}

void PageRun::show_if_changed() {
    const pc::Vga& vga = machine_.vga();
    if (vga.mode() != 0x13 || shown_generation_ == vga.generation()) return;
    shown_generation_ = vga.generation();
    // The program copies its whole frame to video memory each tick, the
    // same bytes while the sprite stands still: the page draws only a
    // picture whose bytes or colours differ from the one it shows.
    const std::uint8_t* video = machine_.memory().at(pc::kVideoSeg * 16u, shown_video_.size());
    if (shown_once_ && vga.dac() == shown_dac_ &&
        std::equal(shown_video_.begin(), shown_video_.end(), video))
        return;
    std::copy(video, video + shown_video_.size(), shown_video_.begin());
    shown_dac_ = vga.dac();
    shown_once_ = true;
    vga.visible_rgb(rgb_.data());
    for (std::size_t i = 0, j = 0; i < rgb_.size(); i += 3, j += 4) {
        rgba_[j] = rgb_[i];
        rgba_[j + 1] = rgb_[i + 1];
        rgba_[j + 2] = rgb_[i + 2];
        rgba_[j + 3] = 255;
    }
    page_frame(rgba_.data());
}

} // namespace web
