#include "web/page_clock.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace web {

PageClock::PageClock(Source browser_ms)
    : browser_ms_(std::move(browser_ms)), base_browser_ms_(browser_ms_()) {}

double PageClock::demo_ms_now() const {
    if (paused_) return base_demo_ms_;
    const double passed = browser_ms_() - base_browser_ms_;
    return base_demo_ms_ + (passed > 0 ? passed * speed_ : 0);
}

std::chrono::nanoseconds PageClock::now() const {
    // Whole nanoseconds, rounded down: a wake at the millisecond a due event
    // was rounded up to is never short of it.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::floor(demo_ms_now() * 1e6))) +
           stepped_;
}

int PageClock::browser_ms_for(std::chrono::nanoseconds demo, int idle_ms) const {
    if (paused_) return idle_ms;
    const double ms = std::ceil(static_cast<double>(demo.count()) / 1e6 / speed_);
    if (!(ms < 1000)) return 1000; // long waits are taken a second at a time
    return ms < 1 ? 1 : static_cast<int>(ms);
}

void PageClock::rebase() {
    base_demo_ms_ = demo_ms_now();
    base_browser_ms_ = browser_ms_();
}

void PageClock::set_paused(bool on) {
    if (on == paused_) return;
    rebase();
    paused_ = on;
}

void PageClock::set_speed(double factor) {
    if (!(factor > 0) || factor > std::numeric_limits<double>::max()) return;
    rebase();
    speed_ = factor;
}

void PageClock::advance(std::chrono::nanoseconds demo) {
    if (paused_ && demo.count() > 0) stepped_ += demo;
}

} // namespace web
