#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Cycles;
using pc::kTickCycles;

// Each interrupt the probes see: 'k' and the byte for interrupt 9, 't' for
// the user tick 1Ch, with the cycle it came at.
struct Event {
    char what;
    int byte;
    Cycles at;
    bool operator==(const Event& o) const { return what == o.what && byte == o.byte && at == o.at; }
};
// GoogleTest finds this by its name and argument type and uses it to show events when a comparison
// fails.
void PrintTo(const Event& e, std::ostream* os) { *os << "{'" << e.what << "', " << e.byte << ", " << e.at << "}"; }

// Global because the probes are plain functions given only the registers. They reach the machine
// through pc::machine(), so a test needs a CurrentMachine while it waits.
std::vector<Event> g_events;
void key_probe(pc::Regs&) { g_events.push_back({'k', pc::machine().keyboard().port60(), pc::machine().now()}); }
void tick_probe(pc::Regs&) { g_events.push_back({'t', 0, pc::machine().now()}); }

Event key(int byte, Cycles at) { return {'k', byte, at}; }
Event tick(std::uint64_t n) { return {'t', 0, n * kTickCycles}; }

// The BIOS keeps a 32-bit count as two words, the low one first.
std::uint32_t bios_tick_count(pc::Machine& m) {
    const std::uint32_t at = pc::kBiosDataSeg * 16u + 0x6C;
    return m.memory().read16(at) | (static_cast<std::uint32_t>(m.memory().read16(at + 2)) << 16);
}

// A machine with probes on interrupt 9 and on the user tick (the BIOS's
// interrupt 8 still counts the ticks and calls 1Ch).
class ClockTest : public ::testing::Test {
protected:
    // The settings are a parameter so that a derived fixture can build the machine with a tick
    // limit. The list outlives each test and is cleared here.
    explicit ClockTest(pc::MachineSettings s = {}) : m(std::move(s)) {
        g_events.clear();
        m.set_vector(0x09, m.code_address(key_probe, pc::kProgramCodeSeg));
        m.set_vector(0x1C, m.code_address(tick_probe, pc::kProgramCodeSeg));
    }
    // One halt: the event it delivered and the clock after it.
    Event halt() {
        g_events.clear();
        m.halt();
        EXPECT_EQ(g_events.size(), 1u) << "a halt delivers exactly one interrupt";
        EXPECT_EQ(g_events.empty() ? Cycles{0} : g_events.back().at, m.now());
        // The '?' event equals no expected one, so a halt without an interrupt fails the
        // comparison instead of reading the back of an empty list.
        return g_events.empty() ? Event{'?', 0, 0} : g_events.back();
    }

    pc::Machine m;
    pc::CurrentMachine current{m};
};

TEST_F(ClockTest, StartUpTakesNoTime) { EXPECT_EQ(m.now(), 0u); }

TEST_F(ClockTest, TickNFallsDueAtNTimes65536AndIsCountedByTheBios) {
    EXPECT_EQ(m.vector(0x08), m.code_address(pc::bios_int08, pc::kBiosCodeSeg));
    for (std::uint64_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(halt(), tick(n));
        EXPECT_EQ(m.timer().ticks(), n);
        EXPECT_EQ(bios_tick_count(m), n);
    }
}

TEST_F(ClockTest, BiosTickCountWrapsAtMidnight) {
    const std::uint32_t at = pc::kBiosDataSeg * 16u + 0x6C;
    // A day has 1800B0h ticks, so one more tick brings the count to 0 and sets the midnight byte
    // at 70h to 1.
    m.memory().write16(at, 0x00AF); // 1800AFh: the last tick of the day
    m.memory().write16(at + 2, 0x0018);
    halt();
    EXPECT_EQ(bios_tick_count(m), 0u);
    EXPECT_EQ(m.memory().read8(pc::kBiosDataSeg * 16u + 0x70), 1);
}

TEST_F(ClockTest, TheUserTickIsAnIretUntilHooked) {
    pc::Machine plain;
    EXPECT_EQ(plain.vector(0x1C), plain.code_address(pc::bios_iret, pc::kBiosCodeSeg));
}

// Two bytes share the cycle of tick 2. Each takes a halt of its own, and the tick waits until both
// are through.
TEST_F(ClockTest, KeyDueWithATickComesFirst) {
    m.keyboard().schedule_byte(2 * kTickCycles, 0x1E);
    m.keyboard().schedule_byte(2 * kTickCycles, 0x9E);
    EXPECT_EQ(halt(), tick(1));
    EXPECT_EQ(halt(), key(0x1E, 2 * kTickCycles));
    EXPECT_EQ(halt(), key(0x9E, 2 * kTickCycles));
    EXPECT_EQ(halt(), tick(2));
    EXPECT_EQ(halt(), tick(3));
}

TEST_F(ClockTest, KeysDueAtCycleZeroComeOnePerHaltAtTheFirstWait) {
    for (int b : {0xE0, 0x4D, 0x01}) m.keyboard().schedule_byte(0, static_cast<std::uint8_t>(b));
    EXPECT_EQ(g_events.size(), 0u); // nothing happens before a wait
    EXPECT_EQ(halt(), key(0xE0, 0));
    EXPECT_EQ(halt(), key(0x4D, 0));
    EXPECT_EQ(halt(), key(0x01, 0));
    EXPECT_EQ(halt(), tick(1));
}

TEST_F(ClockTest, EventsAlreadyDueWhenAWaitBeginsComeWithoutTimePassing) {
    // Two halts bring the clock to tick 2. The bytes due at cycle 1000 then arrive stamped with
    // the present cycle, not with the one they were given.
    halt();
    halt();
    m.keyboard().schedule_byte(1000, 0x1E); // due long ago
    m.keyboard().schedule_byte(1000, 0x9E);
    EXPECT_EQ(halt(), key(0x1E, 2 * kTickCycles));
    EXPECT_EQ(halt(), key(0x9E, 2 * kTickCycles));
    EXPECT_EQ(halt(), tick(3));
}

TEST_F(ClockTest, DelayEndsExactlyAndDeliversEverythingDueUpToItsEnd) {
    struct Case {
        unsigned ms;
        Cycles start; // reached by a halt on a key due then
        std::uint64_t ticks;
    };
    // 200 ms is 238636 cycles. From cycle 0 that passes ticks 1 to 3, the third at 196608; from
    // 65436 it ends at 304072 and also takes in tick 4 at 262144. 54 ms is 64431 cycles and falls
    // short of tick 1 at 65536, while 55 ms is 65625 and reaches it.
    const Case cases[] = {
        {0, 0, 0},      {1, 0, 0},          {54, 0, 0},          {55, 0, 1},
        {200, 0, 3},    {200, 65436, 4},    {1000, 12345, 18},
        // The key at 65536 comes before tick 1, so the delay starts with
        // tick 1 still due.
        {200, 65536, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay(" + std::to_string(c.ms) + ") from cycle " + std::to_string(c.start));
        pc::Machine fresh;
        const pc::CurrentMachine scope(fresh);
        fresh.set_vector(0x1C, fresh.code_address(tick_probe, pc::kProgramCodeSeg));
        fresh.set_vector(0x09, fresh.code_address(key_probe, pc::kProgramCodeSeg));
        fresh.keyboard().schedule_byte(c.start, 0x00);
        // Needed even when the start is 0: the loop would not run then, and the key due at once
        // would be left for the delay to deliver.
        fresh.halt();
        while (fresh.now() < c.start) fresh.halt();
        ASSERT_EQ(fresh.now(), c.start);
        const std::uint64_t before = fresh.timer().ticks();
        pc::delay(c.ms);
        // Multiplying before dividing loses only the fraction of the last cycle.
        const Cycles length = static_cast<Cycles>(c.ms) * 1193182 / 1000;
        EXPECT_EQ(fresh.now(), c.start + length);
        EXPECT_EQ(fresh.timer().ticks() - before, c.ticks);
    }
}

TEST_F(ClockTest, DelayDeliversAKeyDueAtItsEndButNotOneJustAfter) {
    m.keyboard().schedule_byte(1193, 0x1E); // floor(1 ms) = 1193 cycles
    m.keyboard().schedule_byte(1194, 0x9E);
    g_events.clear();
    pc::delay(1);
    EXPECT_EQ(g_events, (std::vector<Event>{key(0x1E, 1193)}));
    EXPECT_EQ(m.now(), 1193u);
    // The key one cycle too late stays queued with its own time.
    EXPECT_EQ(m.keyboard().next_due(), 1194u);
}

TEST_F(ClockTest, DelayDeliversKeysAndTicksInOrder) {
    m.keyboard().schedule_byte(10, 0x01);
    m.keyboard().schedule_byte(kTickCycles, 0x81);
    m.keyboard().schedule_byte(kTickCycles + 1, 0x1E);
    // 60 ms is 71590 cycles, so the delay goes past tick 1 and the key one cycle after it.
    pc::delay(60);
    EXPECT_EQ(g_events, (std::vector<Event>{key(0x01, 10), key(0x81, kTickCycles), tick(1),
                                            key(0x1E, kTickCycles + 1)}));
    EXPECT_EQ(m.now(), pc::ms_to_cycles(60));
}

// A real-time host that is always late (each due has passed when it is
// asked, so each wait returns at once) and is woken early by host input
// `early` times before each due it is asked for.
class LateHost : public pc::RealTimeHost {
public:
    explicit LateHost(int early) : early_(early) {}
    bool wait_until(Cycles due) override {
        if (due != asked_) asked_ = due, left_ = early_;
        return left_-- <= 0;
    }

private:
    int early_, left_ = 0;
    Cycles asked_ = pc::kNever;
};

// The program's waits: halts, a delay that starts between two ticks (as
// the ending's 200 ms pause does) and one that starts on a key, with keys
// due during them. Every interrupt with its cycle, and the clock after
// each wait.
std::vector<Event> waits_of_a_program(pc::Machine& m) {
    const pc::CurrentMachine scope(m);
    g_events.clear();
    m.set_vector(0x09, m.code_address(key_probe, pc::kProgramCodeSeg));
    m.set_vector(0x1C, m.code_address(tick_probe, pc::kProgramCodeSeg));
    m.keyboard().schedule_byte(3 * kTickCycles, 0x01);
    m.keyboard().schedule_byte(5 * kTickCycles + 7, 0x81);
    m.keyboard().schedule_byte(9 * kTickCycles, 0x1E);
    std::vector<Event> seen;
    auto clock = [&] {
        seen.insert(seen.end(), g_events.begin(), g_events.end());
        seen.push_back({'c', 0, m.now()});
        g_events.clear();
    };
    m.halt();
    clock();
    pc::delay(200);
    clock();
    for (int i = 0; i < 3; ++i) {
        m.halt();
        clock();
    }
    pc::delay(120);
    clock();
    m.halt();
    clock();
    return seen;
}

TEST(RealTimeClock, EveryWaitStartsFromTheMachinesCycleHoweverLateTheHost) {
    pc::Machine virtual_time;
    const std::vector<Event> expected = waits_of_a_program(virtual_time);
    ASSERT_EQ(expected.front(), tick(1));
    for (int early : {0, 1, 3}) {
        SCOPED_TRACE("woken early " + std::to_string(early) + " times a wait");
        pc::MachineSettings s;
        s.clock = pc::ClockMode::RealTime;
        pc::Machine real_time(s);
        LateHost host(early);
        real_time.set_real_time_host(&host);
        EXPECT_EQ(waits_of_a_program(real_time), expected);
    }
}

class TickLimitTest : public ClockTest {
protected:
    // The base class builds the machine in its constructor, so the limit has to be in the settings
    // before that runs; the lambda makes them in place.
    TickLimitTest() : ClockTest([] {
        pc::MachineSettings s;
        s.max_ticks = 2;
        return s;
    }()) {}
};

TEST_F(TickLimitTest, StopsWhenTheTickAfterTheLimitWouldComeKeysDueThenFirst) {
    // Due on the cycle of tick 3, the first tick over the limit. The clock still gets there and
    // delivers the key; only the next wait, with nothing but that tick due, stops.
    m.keyboard().schedule_byte(3 * kTickCycles, 0x01);
    EXPECT_EQ(halt(), tick(1));
    EXPECT_EQ(halt(), tick(2));
    EXPECT_EQ(halt(), key(0x01, 3 * kTickCycles));
    g_events.clear();
    try {
        m.halt();
        FAIL() << "no stop";
    } catch (const pc::HostStop& stop) {
        EXPECT_EQ(stop.reason, pc::StopReason::TickLimit);
    }
    EXPECT_TRUE(g_events.empty()) << "tick 3 was delivered";
    EXPECT_EQ(m.timer().ticks(), 2u);
}

TEST_F(TickLimitTest, ADelayAcrossTheLimitStopsToo) {
    // A full second would hold 18 ticks; the exception leaves the delay after the second.
    EXPECT_THROW(pc::delay(1000), pc::HostStop);
    EXPECT_EQ(m.timer().ticks(), 2u);
}

TEST(TickLimit, ZeroStopsAtTheFirstTick) {
    pc::MachineSettings s;
    // Zero is a real limit, not a sign for none: waits work until tick 1 falls due.
    s.max_ticks = 0;
    pc::Machine m(s);
    const pc::CurrentMachine scope(m);
    pc::delay(54); // ends before tick 1
    EXPECT_THROW(m.halt(), pc::HostStop);
    EXPECT_EQ(m.timer().ticks(), 0u);
}

TEST_F(ClockTest, AStopAskedForEndsTheNextWait) {
    m.request_stop(pc::StopReason::HostClosed);
    try {
        m.halt();
        FAIL() << "no stop";
    } catch (const pc::HostStop& stop) {
        EXPECT_EQ(stop.reason, pc::StopReason::HostClosed);
    }
    EXPECT_EQ(m.now(), 0u);
}

} // namespace
