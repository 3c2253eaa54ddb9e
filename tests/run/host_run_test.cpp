// The one driver of a run on any host (run::HostRun), on a host of our own
// whose waits pass its time at once: the run goes by the host's time and
// plays as headless does, the host shows each changed screen once, a stop
// from the host's events ends the run, and catching up runs to its tick
// without a wait or a picture.
#include "input/key_script.h"
#include "pc/clock.h"
#include "record/capture.h"
#include "record/trace.h"
#include "run/demo_run.h"
#include "run/host_run.h"
#include "run/real_time_clock.h"
#include "support/demo_data.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

class TestHost final : public run::Host {
  public:
    std::chrono::nanoseconds time() override { return now; }
    void take_events(run::HostRun& run) override {
        if (on_events) on_events(run);
    }
    void wait_events(run::HostRun& run, std::chrono::nanoseconds left) override {
        now += left;
        ++waits;
        take_events(run);
    }
    void show(pc::Machine& m) override {
        shown.push_back({m.timer().ticks(), m.vga().generation()});
    }
    void skip(std::chrono::nanoseconds t) override {
        now += t;
        ++skips;
    }
    void caught_up(run::HostRun& run) override {
        caught_up_at.push_back(run.machine().timer().ticks());
        waits_before_caught_up = waits;
    }

    std::chrono::nanoseconds now{0};
    std::function<void(run::HostRun&)> on_events;
    int waits = 0, skips = 0, waits_before_caught_up = -1;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shown; // ticks, generation
    std::vector<std::uint64_t> caught_up_at;
};

const char* const kScript = "3 down kp4\n9 up kp4\n12 tap kp5\n";

class HostRunTest : public ::testing::Test {
  protected:
    HostRunTest() { test::write_demo(dir_.path()); }

    pc::MachineSettings settings(pc::ClockMode clock, std::uint64_t ticks) const {
        pc::MachineSettings s;
        s.current_dir = dir_.path();
        s.clock = clock;
        s.max_ticks = ticks;
        return s;
    }
    // The trace of a run of `run` through `driver_run`.
    std::string traced(run::DemoRun& run, const std::function<record::RunOutcome()>& go,
                       const char* name) const {
        run.machine().set_console([](std::string_view) {});
        record::Capture capture;
        capture.add("--trace", record::trace_output(dir_.path() / name));
        capture.observe(run.machine());
        const record::RunOutcome o = go();
        EXPECT_TRUE(capture.finish({o, run.machine().now()}).ok);
        return test::read_file(dir_.path() / name);
    }

    test::TempDir dir_;
};

TEST_F(HostRunTest, ARunOnAHostGoesByItsTimeAndPlaysAsHeadless) {
    run::DemoRun headless(settings(pc::ClockMode::Virtual, 40),
                          input::parse_key_script(kScript, "k"));
    const std::string want = traced(headless, [&] { return headless.run(); }, "headless.txt");

    TestHost host;
    run::DemoRun live(settings(pc::ClockMode::RealTime, 40), input::parse_key_script(kScript, "k"));
    run::HostRun driver(host, live);
    const std::string got = traced(live, [&] { return driver.run(); }, "host.txt");
    EXPECT_EQ(got, want);
    EXPECT_NE(want.find(" act=2 "), std::string::npos) << "the walk played";
    // Its time: the 40 ticks and no more than one tick's wait beyond.
    EXPECT_GE(host.now, run::time_of(pc::tick_due(40)));
    EXPECT_LT(host.now, run::time_of(pc::tick_due(42)));
    EXPECT_GT(host.waits, 40);
    // Each picture shown was a changed one, the last after the run.
    ASSERT_FALSE(host.shown.empty());
    for (std::size_t i = 1; i < host.shown.size(); ++i)
        EXPECT_LT(host.shown[i - 1].second, host.shown[i].second) << "shown twice unchanged";
    EXPECT_EQ(host.shown.back().second, live.machine().vga().generation());
    EXPECT_FALSE(driver.running());
}

TEST_F(HostRunTest, AStopFromTheHostsEventsEndsTheRunAtItsNextWait) {
    TestHost host;
    run::DemoRun run(settings(pc::ClockMode::RealTime, 1000), {});
    run.machine().set_console([](std::string_view) {});
    run::HostRun driver(host, run);
    host.on_events = [](run::HostRun& r) {
        if (r.machine().timer().ticks() >= 5) r.stop();
    };
    const record::RunOutcome o = driver.run();
    EXPECT_EQ(o.stop, pc::StopReason::HostClosed);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.ticks, 5u);
}

// Catching up: the host's time jumps (skip), nothing is shown until the
// tick, then the frame is shown and the host told once; the run waits on
// there in the host's time.
TEST_F(HostRunTest, CatchingUpRunsToItsTickWithoutAWaitOrAPicture) {
    TestHost host;
    run::DemoRun run(settings(pc::ClockMode::RealTime, 1000),
                     input::parse_key_script(kScript, "k"));
    run.machine().set_console([](std::string_view) {});
    run::HostRun driver(host, run);
    driver.catch_up_to(20);
    EXPECT_TRUE(driver.catching_up());
    host.on_events = [&](run::HostRun& r) {
        if (!host.caught_up_at.empty() && r.machine().timer().ticks() >= 25) r.stop();
    };
    driver.run();
    EXPECT_EQ(host.caught_up_at, std::vector<std::uint64_t>{20});
    EXPECT_GE(host.skips, 20) << "a jump per due event";
    EXPECT_EQ(host.waits_before_caught_up, 0) << "it waited while catching up";
    EXPECT_GE(host.now, run::time_of(pc::tick_due(20)));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.front().first, 20u) << "a picture was shown before the tick";
    EXPECT_FALSE(driver.catching_up());
}

} // namespace
