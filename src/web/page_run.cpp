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

PageRun::PageRun(PageClock& clock, std::filesystem::path dir, std::vector<input::KeyEvent> script,
                 input::KeyLog* log)
    : page_clock_(clock), run_(settings_for(std::move(dir)), std::move(script), log),
      driver_(*this, run_) {
    pc::Machine& m = run_.machine();
    m.set_console([](std::string_view s) { page_console(s.data(), s.size()); });
    m.set_diagnostics([](std::string_view s) { page_diagnostic(s.data(), s.size()); });
}

record::RunOutcome PageRun::run() {
    return driver_.run();
}

void PageRun::stop() {
    driver_.stop(pc::StopReason::HostClosed);
}

void PageRun::step() {
    if (!running() || !page_clock_.paused()) return;
    page_clock_.advance(driver_.clock().until(pc::tick_due(machine().timer().ticks() + 1)));
    wake_sleep();
}

void PageRun::branch_on_live_keys(std::function<void(std::uint64_t)> on_branch) {
    run_.keys().branch_on_live(
        [this, told = std::move(on_branch)] { told(machine().timer().ticks()); });
}

void PageRun::catch_up_to(std::uint64_t tick) {
    page_clock_.set_paused(true);
    driver_.catch_up_to(tick);
}

std::chrono::nanoseconds PageRun::time() {
    return page_clock_.now();
}

void PageRun::take_events(run::HostRun&) {
    page_wake(); // the page hands over what it polls (gamepads)
}

void PageRun::wait_events(run::HostRun&, std::chrono::nanoseconds left) {
    page_sleep(page_clock_.browser_ms_for(left, kPausedPollMs));
}

// Catching up: the paused clock jumps on.
void PageRun::skip(std::chrono::nanoseconds t) {
    page_clock_.advance(t);
}

void PageRun::caught_up(run::HostRun& run) {
    page_caught_up(static_cast<double>(run.machine().timer().ticks()));
}

void PageRun::show(pc::Machine& m) {
    const pc::Vga& vga = m.vga();
    if (vga.mode() != 0x13) return;
    // The program copies its whole frame to video memory each tick, the
    // same bytes while the sprite stands still: the page draws only a
    // picture whose bytes or colours differ from the one it shows.
    const std::uint8_t* video = m.memory().at(pc::kVideoSeg * 16u, shown_video_.size());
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
