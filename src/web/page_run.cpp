#include "web/page_run.h"

#include "web/page_bridge.h"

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

pc::Cycles PageRun::now() {
    return clock_.now();
}

bool PageRun::wait_until(pc::Cycles due) {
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
