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
    catch_up_yield_at_ = page_now_ms() + kCatchUpSliceMs;
}

void PageRun::cancel_catch_up() {
    if (catch_up_to_) catch_up_to_ = machine_.timer().ticks();
}

void PageRun::caught_up() {
    catch_up_to_.reset();
    show_if_changed();
    page_caught_up(static_cast<double>(machine_.timer().ticks()));
}

// While catching up: the paused clock jumps to each due event (or waiting
// key event) at once, as a headless run's virtual clock does, and nothing
// is shown or polled until the tick is reached. After each slice of work
// it yields to the browser for a moment (the page's clock stays paused), so
// that the page answers clicks and draws its progress.
bool PageRun::catch_up_wait(pc::Cycles due) {
    if (page_now_ms() >= catch_up_yield_at_) {
        page_catch_up_progress(static_cast<double>(machine_.timer().ticks()),
                               static_cast<double>(*catch_up_to_));
        page_sleep(0);
        catch_up_yield_at_ = page_now_ms() + kCatchUpSliceMs;
        if (std::exchange(stopping_, false)) return false;
    }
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

pc::Cycles PageRun::now() {
    return clock_.now();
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
    page_sleep(page_clock_.browser_ms_for(clock_.until(until),
                                          pads_in_use_ ? kPausedPollMs : kPausedIdleMs));
    return std::exchange(stopping_, false);
}

void PageRun::show_if_changed() {
    const pc::Vga& vga = machine_.vga();
    if (vga.mode() != 0x13 || shown_generation_ == vga.generation()) return;
    shown_generation_ = vga.generation();
    // The program copies its whole frame to video memory each tick, the
    // same bytes while the sprite stands still: the page draws only what
    // differs from the picture it shows.
    const std::uint8_t* video = machine_.memory().at(pc::kVideoSeg * 16u, shown_video_.size());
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
