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

// A paused wait wakes this often while gamepads are in use (to poll
// them), and otherwise only once a minute; a step, the end of the pause or
// a restart wakes it at once.
constexpr int kPausedPollMs = 250;
constexpr int kPausedIdleMs = 60000;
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
    catch_up_yield_at_ = page_now_ms() + kCatchUpSliceMs;
}

std::chrono::nanoseconds PageRun::time() {
    return page_clock_.now();
}

void PageRun::take_events(run::HostRun&) {
    page_wake(); // the page hands over what it polls (gamepads)
}

void PageRun::wait_events(run::HostRun&, std::chrono::nanoseconds left) {
    page_sleep(page_clock_.browser_ms_for(left, pads_in_use_ ? kPausedPollMs : kPausedIdleMs));
}

// Catching up: the paused clock jumps on.
void PageRun::skip(std::chrono::nanoseconds t) {
    page_clock_.advance(t);
}

// After each slice of a catch-up's work, a moment for the browser (the
// page's clock stays paused), so that the page answers clicks and draws
// how far the replay is.
void PageRun::catching_up(run::HostRun& run) {
    if (page_now_ms() < catch_up_yield_at_) return;
    page_catch_up_progress(static_cast<double>(run.machine().timer().ticks()),
                           static_cast<double>(run.catch_up_target().value_or(0)));
    page_sleep(0);
    catch_up_yield_at_ = page_now_ms() + kCatchUpSliceMs;
}

void PageRun::caught_up(run::HostRun& run) {
    page_caught_up(static_cast<double>(run.machine().timer().ticks()));
}

void PageRun::show(pc::Machine& m) {
    const pc::Vga& vga = m.vga();
    if (vga.mode() != 0x13) return;
    // The program copies its whole frame to video memory each tick, the
    // same bytes while the sprite stands still: the page draws only what
    // differs from the picture it shows.
    const std::uint8_t* video = m.memory().at(pc::kVideoSeg * 16u, shown_video_.size());
    // Only the rectangle that holds every changed pixel goes to the page
    // (the whole picture when the colours changed or nothing is shown yet).
    constexpr int kWidth = 320;
    constexpr int kHeight = 200;
    int left = 0, top = 0, right = kWidth, bottom = kHeight; // [left, right) x [top, bottom)
    if (shown_once_ && vga.dac() == shown_dac_) {
        left = kWidth, top = kHeight, right = 0, bottom = 0;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = video + y * kWidth;
            const std::uint8_t* was = shown_video_.data() + y * kWidth;
            if (std::equal(row, row + kWidth, was)) continue;
            int x0 = 0;
            while (row[x0] == was[x0])
                ++x0;
            int x1 = kWidth;
            while (row[x1 - 1] == was[x1 - 1])
                --x1;
            left = std::min(left, x0);
            right = std::max(right, x1);
            top = std::min(top, y);
            bottom = y + 1;
        }
        if (right <= left) return; // the same bytes and colours as shown
    }
    std::copy(video, video + shown_video_.size(), shown_video_.begin());
    shown_dac_ = vga.dac();
    shown_once_ = true;
    vga.visible_rgb(rgb_.data());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
            rgba_[4 * i] = rgb_[3 * i];
            rgba_[4 * i + 1] = rgb_[3 * i + 1];
            rgba_[4 * i + 2] = rgb_[3 * i + 2];
            rgba_[4 * i + 3] = 255;
        }
    page_frame(rgba_.data(), left, top, right - left, bottom - top);
}

} // namespace web
