// The tick handler NEW_TIMER, the flag Timer_OK and the frame pacing of
// Dly_time.
#include "support/fixture.h"

#include "pc/timer.h"

#include <string>
#include <vector>

namespace {

using namespace game15;
using pc::kTickCycles;

// What the handler that NEW_TIMER chains to sees when it is entered.
struct Entry {
    pc::Cycles at;
    int timer_ok, timer_cnt;
};
std::vector<Entry> g_entries;
void chained_probe(pc::Regs&) { g_entries.push_back({pc::machine().now(), Timer_OK, Timer_cnt}); }

class TimerTest : public test::MachineTest {
protected:
    TimerTest() { g_entries.clear(); }
    pc::FarPtr new_timer() { return m().code_address(NEW_TIMER, pc::kProgramCodeSeg); }
    pc::FarPtr bios_1c() { return m().code_address(pc::bios_iret, pc::kBiosCodeSeg); }
    // Lets virtual time reach `cycle` (a frame's work that took that long).
    void work_until(pc::Cycles cycle) { m().run_until(cycle); }
};

TEST_F(TimerTest, SetTimeChainsAndResetTimeGivesTheVectorBackLeavingFlagAndCount) {
    EXPECT_EQ(pc::getvect(0x1C), bios_1c());
    EXPECT_EQ(OLD_TIMER, 0u);
    SET_TIME();
    EXPECT_EQ(pc::getvect(0x1C), new_timer());
    EXPECT_NE(new_timer(), bios_1c());
    EXPECT_EQ(OLD_TIMER, bios_1c());
    m().halt();
    EXPECT_EQ(Timer_OK, 1);
    // Values the handler never leaves, so that a RESET_TIME that touched
    // them would show.
    Timer_cnt = 5;
    RESET_TIME();
    EXPECT_EQ(pc::getvect(0x1C), bios_1c());
    EXPECT_EQ(Timer_OK, 1);
    EXPECT_EQ(Timer_cnt, 5);
    Timer_cnt = 0;
    Timer_OK = 0;
    m().halt(); // a tick with the handler out raises nothing
    EXPECT_EQ(Timer_OK, 0);
}

TEST_F(TimerTest, ResetTimePutsOldTimerBackWhateverTheVectorHolds) {
    SET_TIME();
    pc::setvect(0x1C, m().code_address(chained_probe, pc::kProgramCodeSeg));
    RESET_TIME();
    EXPECT_EQ(pc::getvect(0x1C), bios_1c());
}

TEST_F(TimerTest, OutOfOrderCallsKeepTheChainSound) {
    RESET_TIME();
    EXPECT_EQ(pc::getvect(0x1C), bios_1c());
    SET_TIME();
    SET_TIME();
    EXPECT_EQ(OLD_TIMER, bios_1c());
    RESET_TIME();
    EXPECT_EQ(pc::getvect(0x1C), bios_1c());
}

TEST_F(TimerTest, EveryTickRaisesTheFlagThenChains) {
    pc::setvect(0x1C, m().code_address(chained_probe, pc::kProgramCodeSeg));
    SET_TIME();
    for (std::uint64_t n = 1; n <= 3; ++n) {
        Timer_OK = 0;
        m().halt();
        EXPECT_EQ(Timer_OK, 1);
        EXPECT_EQ(Timer_cnt, 0);
        ASSERT_EQ(g_entries.size(), n);
        EXPECT_EQ(g_entries.back().at, n * kTickCycles);
        EXPECT_EQ(g_entries.back().timer_ok, 1); // raised before the chained handler runs
        EXPECT_EQ(g_entries.back().timer_cnt, 0);
    }
}

TEST_F(TimerTest, FlagAlreadyUpReturnsAtOnceAndLowersIt) {
    SET_TIME();
    Timer_OK = 1;
    Dly_time();
    EXPECT_EQ(m().now(), 0u);
    EXPECT_EQ(Timer_OK, 0);
}

TEST_F(TimerTest, TwoCallsReturnAtTwoDifferentTicks) {
    SET_TIME();
    Dly_time();
    EXPECT_EQ(m().now(), 1 * kTickCycles);
    Dly_time();
    EXPECT_EQ(m().now(), 2 * kTickCycles);
    EXPECT_EQ(Timer_OK, 0);
}

TEST_F(TimerTest, AWaitEndsAtTheTickNotAfterAFixedTime) {
    SET_TIME();
    Dly_time();
    work_until(kTickCycles + 60000); // most of a tick spent on the frame
    Dly_time();
    EXPECT_EQ(m().now(), 2 * kTickCycles);
}

TEST_F(TimerTest, ThreeTicksDuringOneFrameGiveOneImmediateReturn) {
    SET_TIME();
    Dly_time();
    work_until(4 * kTickCycles + 100); // ticks 2, 3 and 4 come during the frame
    EXPECT_EQ(m().timer().ticks(), 4u);
    Dly_time();
    EXPECT_EQ(m().now(), 4 * kTickCycles + 100);
    Dly_time(); // the missed ticks are not made up
    EXPECT_EQ(m().now(), 5 * kTickCycles);
}

TEST_F(TimerTest, KeysDuringTheWaitDoNotEndIt) {
    SET_TIME();
    m().keyboard().schedule_byte(100, 0x1E);
    m().keyboard().schedule_byte(kTickCycles, 0x9E); // same cycle as tick 1, delivered first
    Dly_time();
    EXPECT_EQ(m().now(), kTickCycles);
    EXPECT_EQ(m().keyboard().next_due(), pc::kNever);
}

TEST_F(TimerTest, ADelayOf200MsSpansThreeOrFourTicksThenDlyTimeReturnsAtOnce) {
    struct Case {
        pc::Cycles start;
        std::uint64_t ticks;
    };
    for (const Case& c : {Case{0, 3}, Case{kTickCycles - 100, 4}, Case{kTickCycles, 3}}) {
        SCOPED_TRACE("from cycle " + std::to_string(c.start));
        boot({});
        SET_TIME();
        work_until(c.start);
        Timer_OK = 0;
        const std::uint64_t before = m().timer().ticks();
        pc::delay(200);
        const pc::Cycles end = c.start + 238636; // floor(200 * 1193182 / 1000)
        EXPECT_EQ(m().now(), end);
        EXPECT_EQ(m().timer().ticks() - before, c.ticks);
        EXPECT_EQ(Timer_OK, 1);
        Dly_time();
        EXPECT_EQ(m().now(), end);
        Dly_time();
        EXPECT_EQ(m().now(), (end / kTickCycles + 1) * kTickCycles);
    }
}

// Without the handler nothing raises the flag: the wait lasts until the
// host's tick limit ends the run.
TEST_F(TimerTest, WithoutTheHandlerTheWaitNeverEnds) {
    pc::MachineSettings s;
    s.max_ticks = 5;
    boot(s);
    EXPECT_THROW(Dly_time(), pc::HostStop);
    EXPECT_EQ(m().timer().ticks(), 5u);
    EXPECT_EQ(Timer_OK, 0);
}

} // namespace
