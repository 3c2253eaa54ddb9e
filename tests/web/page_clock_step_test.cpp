// The page's clock: steps of the paused clock, against a browser clock the
// test moves by hand.
#include "run/real_time_clock.h"
#include "pc/clock.h"
#include "web/page_clock.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::nanoseconds;

struct Clocks {
    double browser_ms = 1000.25; // any origin
    web::PageClock page{[this] { return browser_ms; }};
};

// A step moves demo time by exactly what it is given, in whole nanoseconds,
// however the browser's milliseconds fall; only while paused.
TEST(PageClockStep, AdvanceMovesPausedTimeExactly) {
    Clocks c;
    c.browser_ms += 12.345678;
    c.page.advance(nanoseconds(5)); // running: ignored
    EXPECT_EQ(c.page.now(), nanoseconds(12'345'678));
    c.page.set_paused(true);
    const nanoseconds before = c.page.now();
    c.page.advance(nanoseconds(-3)); // ignored
    EXPECT_EQ(c.page.now(), before);
    c.page.advance(nanoseconds(54'925'401));
    EXPECT_EQ(c.page.now(), before + nanoseconds(54'925'401));
    c.page.set_paused(false);
    c.browser_ms += 1;
    EXPECT_EQ(c.page.now(), before + nanoseconds(54'925'401 + 1'000'000));
}

// Stepping tick by tick as the page does: each step asks the real-time
// clock how far the next tick is and lands on exactly its cycle.
TEST(PageClockStep, StepsLandOnTickCycles) {
    Clocks c;
    run::RealTimeClock rt([&c] { return c.page.now(); });
    c.browser_ms += 7.77;
    c.page.set_paused(true);
    for (std::uint64_t t = 1; t <= 2000; ++t) {
        c.page.advance(rt.until(pc::tick_due(t)));
        ASSERT_EQ(rt.now(), pc::tick_due(t)) << "step to tick " << t;
        c.browser_ms += 33.3; // the browser's time runs on, paused
    }
}

} // namespace
