#include "web/page_run.h"

#include "web/page_bridge.h"

#include <algorithm>
#include <string_view>

namespace web {

namespace {
pc::MachineSettings settings_for(std::filesystem::path dir) {
    pc::MachineSettings s;
    s.current_dir = std::move(dir);
    s.clock = pc::ClockMode::RealTime;
    return s;
}

constexpr int kPausedPollMs = 50;
} // namespace

std::uint32_t source_id(Source kind, const pc::KeyDef& key) {
    // A key's first three make bytes tell every key of the keyboard apart.
    std::uint32_t id = static_cast<std::uint32_t>(kind) << 24;
    for (std::size_t i = 0; i < 3 && i < key.make_len; ++i)
        id |= std::uint32_t{key.make[i]} << (16 - 8 * i);
    return id;
}

std::uint32_t pad_source_id(int pad, host::PadControl control) {
    return static_cast<std::uint32_t>(Source::Gamepad) << 24 |
           (static_cast<std::uint32_t>(pad) & 0xFFFF) << 8 | static_cast<std::uint32_t>(control);
}

PageRun::PageRun(PageClock& clock, std::filesystem::path dir, std::vector<host::KeyEvent> script,
                 host::KeyLog* log)
    : page_clock_(clock), run_(settings_for(std::move(dir)), std::move(script), log),
      machine_(run_.machine()), clock_([&clock] { return clock.now(); }), keys_(run_.keys()) {
    machine_.set_console([](std::string_view s) { page_console(s.data(), s.size()); });
    machine_.set_diagnostics([](std::string_view s) { page_diagnostic(s.data(), s.size()); });
}

host::RunOutcome PageRun::run() {
    clock_ = host::RealTimeClock([this] { return page_clock_.now(); });
    machine_.set_real_time_host(this);
    running_ = true;
    const host::RunOutcome outcome = run_.run();
    running_ = false;
    held_.clear();
    show_if_changed();
    return outcome;
}

pc::Cycles PageRun::live_cycle() {
    return pc::tick_due(machine_.timer().ticks() + 1);
}

void PageRun::press(const pc::KeyDef& key, std::uint32_t source) {
    if (!running_ || !held_.press(key, source)) return;
    news_ |= keys_.key_down(live_cycle(), key);
}

void PageRun::release(const pc::KeyDef& key, std::uint32_t source) {
    if (!running_ || !held_.release(key, source)) return;
    news_ |= keys_.key_up(live_cycle(), key);
}

void PageRun::release_all() {
    held_.clear();
    if (!running_ || !keys_.any_down()) return;
    keys_.release_all(live_cycle());
    news_ = true;
}

void PageRun::stop() {
    machine_.request_stop(pc::StopReason::WindowClosed);
    news_ = true;
}

void PageRun::step() {
    if (!running_ || !page_clock_.paused()) return;
    page_clock_.advance(clock_.until(pc::tick_due(machine_.timer().ticks() + 1)));
}

pc::Cycles PageRun::now() {
    return clock_.now();
}

bool PageRun::wait_until(pc::Cycles due) {
    clock_.catch_up(due);
    for (;;) {
        show_if_changed();
        page_wake(); // the page hands over what it polls (gamepads)
        const pc::Cycles now = clock_.now();
        news_ |= keys_.feed_script(now);
        if (news_) {
            news_ = false;
            return false;
        }
        if (now >= due) return true;
        const auto left = clock_.until(std::min(due, keys_.next_script_due()));
        page_sleep(page_clock_.browser_ms_for(left, kPausedPollMs));
    }
}

void PageRun::show_if_changed() {
    const pc::Vga& vga = machine_.vga();
    if (vga.mode() != 0x13 || shown_generation_ == vga.generation()) return;
    shown_generation_ = vga.generation();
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
