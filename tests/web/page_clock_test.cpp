/*
 * Checks the page's clock against a browser time that moves only when a test adds to it, so every
 * expected value is exact. Each test lets time pass, changes pause or speed, and reads either the
 * clock or the wait it proposes.
 */
#include "web/page_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The browser's clock, moved by hand.
struct Browser {
    // Declared before the clock, whose callback reads it through `this`; a Browser must therefore
    // stay where it was built.
    double ms = 1000; // any origin
    web::PageClock clock{[this] { return ms; }};
};

TEST(PageClock, RunsWithTheBrowserFromZero) {
    Browser b;
    EXPECT_EQ(b.clock.now(), nanoseconds(0));
    b.ms += 54.5;
    EXPECT_EQ(b.clock.now(), nanoseconds(54500000));
}

TEST(PageClock, APauseFreezesTimeAndResumesWhereItStopped) {
    Browser b;
    b.ms += 100;
    b.clock.set_paused(true);
    b.ms += 5000;
    EXPECT_EQ(b.clock.now(), milliseconds(100));
    b.clock.set_paused(true); // twice: still from the first pause
    b.clock.set_paused(false);
    EXPECT_EQ(b.clock.now(), milliseconds(100));
    b.ms += 10;
    EXPECT_EQ(b.clock.now(), milliseconds(110));
}

TEST(PageClock, ASpeedChangeScalesOnlyTheTimeAfterIt) {
    Browser b;
    b.ms += 100;
    b.clock.set_speed(2);
    b.ms += 100;
    // 100 at speed 1 plus 100 at speed 2.
    EXPECT_EQ(b.clock.now(), milliseconds(300));
    b.clock.set_speed(0.5);
    b.ms += 100;
    EXPECT_EQ(b.clock.now(), milliseconds(350));
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        // Refused values leave the former speed in force.
        b.clock.set_speed(bad);
        EXPECT_EQ(b.clock.speed(), 0.5) << bad;
    }
}

TEST(PageClock, TheWaitIsWholeBrowserMillisecondsRoundedUp) {
    Browser b;
    EXPECT_EQ(b.clock.browser_ms_for(nanoseconds(54925401), 50), 55);
    EXPECT_EQ(b.clock.browser_ms_for(milliseconds(3), 50), 3);
    EXPECT_EQ(b.clock.browser_ms_for(nanoseconds(0), 50), 1); // never a busy loop
    // Long waits are capped at one second.
    EXPECT_EQ(b.clock.browser_ms_for(std::chrono::hours(2), 50), 1000);
    b.clock.set_speed(2);
    // 55 / 2 = 27.5, rounded up.
    EXPECT_EQ(b.clock.browser_ms_for(milliseconds(55), 50), 28);
    b.clock.set_paused(true);
    // Paused, the wait is the second argument.
    EXPECT_EQ(b.clock.browser_ms_for(milliseconds(55), 50), 50);
}

TEST(PageClock, AWakeAtTheRoundedUpMillisecondHasReachedTheEvent) {
    Browser b;
    const nanoseconds due(54925401); // tick 1
    // Waits 55 ms; 54 would fall short of 54.925401.
    b.ms += b.clock.browser_ms_for(due, 50);
    EXPECT_GE(b.clock.now(), due);
}

} // namespace
