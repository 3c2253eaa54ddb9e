// The page's time as the demo sees it: the browser's millisecond clock
// (performance.now()), which can be paused and run faster or slower. It is
// the one place where the page's real time is paused or scaled: the web
// host's RealTimeClock reads its time from here, so a pause stops the timer
// ticks and a speed of 2 delivers them twice as fast, with the tick grid and
// the dropping of late ticks unchanged.
//
// The demo's time starts at 0 when the clock is made. Pausing freezes it;
// changing the speed takes effect from that moment (time already passed
// keeps its length).
#pragma once

#include <chrono>
#include <functional>

namespace web {

class PageClock {
  public:
    // The browser's clock in milliseconds (any fixed origin).
    using Source = std::function<double()>;

    explicit PageClock(Source browser_ms);

    // Demo time since the clock was made.
    std::chrono::nanoseconds now() const;
    // How long the browser must wait for `demo` of demo time to pass, in
    // whole milliseconds, rounded up (at least 1); while paused, `idle_ms`.
    int browser_ms_for(std::chrono::nanoseconds demo, int idle_ms) const;

    bool paused() const { return paused_; }
    void set_paused(bool on);
    double speed() const { return speed_; }
    // A factor above 0 (1 is the PC's own speed); others are ignored.
    void set_speed(double factor);
    // While paused, moves demo time on by `demo` (a step); nothing while
    // running or for a negative time.
    void advance(std::chrono::nanoseconds demo);

  private:
    double demo_ms_now() const;
    void rebase();

    Source browser_ms_;
    double base_browser_ms_;
    double base_demo_ms_ = 0;
    bool paused_ = false;
    double speed_ = 1;
    // Time moved on by steps, kept in whole nanoseconds so that a step
    // lands exactly where it was asked to.
    std::chrono::nanoseconds stepped_{0};
};

} // namespace web
