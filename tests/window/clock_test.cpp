#include "run/real_time_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pc::Cycles;
using pc::kTickCycles;

// A clock on a host time that the test moves by hand.
struct ManualClock {
    std::chrono::nanoseconds t = 5s; // steady clocks start anywhere
    run::RealTimeClock clock{[this] { return t; }};
};

TEST(RealTimeClock, CountsTimerCyclesFromItsStart) {
    ManualClock c;
    EXPECT_EQ(c.clock.now(), 0u);
    c.t += 1s;
    EXPECT_EQ(c.clock.now(), pc::kTimerHz);
    c.t += 54925401ns; // just under a tick period (54.925 401 15 ms) later
    EXPECT_EQ(c.clock.now(), pc::kTimerHz + kTickCycles - 1);
    c.t += 1ns;
    EXPECT_EQ(c.clock.now(), pc::kTimerHz + kTickCycles);
}

TEST(RealTimeClock, TellsHowLongUntilACycleAndNothingOnceItCame) {
    ManualClock c;
    const auto left = c.clock.until(pc::tick_due(1));
    // Tick 1 is 65536 / 1193182 s away, rounded up to a whole nanosecond.
    EXPECT_EQ(left, 54925402ns);
    c.t += left;
    EXPECT_GE(c.clock.now(), pc::tick_due(1));
    EXPECT_EQ(c.clock.until(pc::tick_due(1)), 0ns);
    c.t += 1h;
    EXPECT_EQ(c.clock.until(pc::tick_due(1)), 0ns);
    EXPECT_EQ(c.clock.until(pc::kNever), std::chrono::nanoseconds::max());
}

// Less than a whole tick late: nothing is dropped, and the late event is
// simply delivered at once.
TEST(RealTimeClock, KeepsTimeWhenLessThanATickBehind) {
    ManualClock c;
    c.t += run::time_of(pc::tick_due(3) + kTickCycles - 1);
    c.clock.catch_up(pc::tick_due(3));
    EXPECT_EQ(c.clock.dropped(), 0u);
    EXPECT_EQ(c.clock.now(), pc::tick_due(3) + kTickCycles - 1);
}

// A pass that takes three and a half tick periods after tick 1: ticks 2, 3
// and 4 fell due during it. Tick 2, which the next wait waits for, comes at
// once; the two behind it are dropped, and the next comes when the rest of
// its period has passed, on the same grid as before, as on the PC, where the
// three ticks raise the flag once.
TEST(RealTimeClock, DropsWholeTicksWhenFarBehindAndKeepsTheGrid) {
    ManualClock c;
    c.t += run::time_of(pc::tick_due(1)); // tick 1 delivered on time
    c.t += run::time_of(3 * kTickCycles + kTickCycles / 2);
    c.clock.catch_up(pc::tick_due(2));
    EXPECT_EQ(c.clock.dropped(), 2 * kTickCycles);
    // (Nanoseconds and cycles round against each other by a cycle at most.)
    EXPECT_NEAR(static_cast<double>(c.clock.now()),
                static_cast<double>(pc::tick_due(2) + kTickCycles / 2), 1);
    EXPECT_EQ(c.clock.until(pc::tick_due(2)), 0ns);
    EXPECT_NEAR(static_cast<double>(c.clock.until(pc::tick_due(3)).count()),
                static_cast<double>(run::time_of(kTickCycles / 2).count()), 2);
}

// A process stopped for an hour and resumed.
TEST(RealTimeClock, ComesBackFromALongStopWithoutABurstOfTicks) {
    ManualClock c;
    c.t += 1h;
    c.clock.catch_up(pc::tick_due(1));
    EXPECT_LT(c.clock.now(), pc::tick_due(2));
    EXPECT_GE(c.clock.now(), pc::tick_due(1));
}

TEST(RealTimeClock, ConvertsLongRunsWithoutOverflow) {
    // A year of cycles and back.
    const auto year = std::chrono::nanoseconds(365LL * 24 * 3600 * 1000000000LL);
    const Cycles c = run::cycles_in(year);
    EXPECT_EQ(c, 365ull * 24 * 3600 * pc::kTimerHz);
    EXPECT_EQ(run::time_of(c), year);
    EXPECT_EQ(run::cycles_in(-1s), 0u);
    // time_of rounds up, so a wait until it never ends early.
    for (Cycles k : {Cycles{1}, Cycles{7}, kTickCycles, Cycles{123456789}})
        EXPECT_GE(run::cycles_in(run::time_of(k)), k) << k;
}

} // namespace
