// One run as every front end sets it up (run::DemoRun): the machine of the
// settings given, and a key script's keys handed over at once on the
// virtual clock or held in the key feed for a real-time run's waits.
#include "input/key_script.h"
#include "pc/clock.h"
#include "pc/keytable.h"
#include "record/trace.h"
#include "run/demo_run.h"
#include "support/demo_data.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

namespace {

const std::vector<input::KeyEvent> kScript =
    input::parse_key_script("3 down kp4\n5 up kp4\n", "walk.keys");

pc::MachineSettings settings_for(pc::ClockMode clock) {
    pc::MachineSettings s;
    s.clock = clock;
    s.xms_free_kb = 512;
    s.max_ticks = 7;
    return s;
}

TEST(RunSetUp, OnTheVirtualClockTheScriptGoesToTheKeyboardAtOnce) {
    run::DemoRun run(settings_for(pc::ClockMode::Virtual), kScript);
    EXPECT_EQ(run.keys().next_script_due(), pc::kNever);
    // The walk's first byte is due at the start of tick 3.
    EXPECT_EQ(run.machine().keyboard().next_due(), pc::tick_due(3));
    EXPECT_EQ(run.machine().settings().xms_free_kb, 512u);
    EXPECT_EQ(run.machine().settings().max_ticks, 7u);
}

TEST(RunSetUp, InRealTimeTheScriptWaitsInTheFeed) {
    input::KeyLog log; // in memory
    run::DemoRun run(settings_for(pc::ClockMode::RealTime), kScript, &log);
    EXPECT_EQ(run.machine().keyboard().next_due(), pc::kNever);
    EXPECT_EQ(run.keys().next_script_due(), pc::tick_due(3));
    // Fed as its time comes, each event at its own cycle, and logged.
    EXPECT_TRUE(run.keys().feed_script(pc::tick_due(4)));
    EXPECT_EQ(run.machine().keyboard().next_due(), pc::tick_due(3));
    EXPECT_EQ(run.keys().next_script_due(), pc::tick_due(5));
    const std::string& saved = log.text(); // a comment line, then the events
    EXPECT_EQ(saved.substr(saved.find('\n') + 1), "3 down kp4\n");
}

TEST(RunSetUp, RunsTheProgramUntilTheHostStopsIt) {
    test::TempDir dir;
    test::write_demo(dir.path());
    pc::MachineSettings s = settings_for(pc::ClockMode::Virtual);
    s.current_dir = dir.path();
    run::DemoRun run(s, kScript);
    run.machine().set_console([](std::string_view) {});
    const record::RunOutcome o = run.run();
    EXPECT_EQ(o.stop, pc::StopReason::TickLimit);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.ticks, 7u);
    EXPECT_EQ(record::end_line(o), "end tick=7 limit");
}

// The trace's last line names how the run ended.
TEST(RunSetUp, EachEndHasItsLine) {
    const struct {
        pc::StopReason stop;
        int status;
        const char* line;
    } cases[] = {
        {pc::StopReason::None, 0, "end tick=9 status=0"},
        {pc::StopReason::None, 255, "end tick=9 status=255"},
        {pc::StopReason::TickLimit, 0, "end tick=9 limit"},
        {pc::StopReason::Interrupt, 130, "end tick=9 signal=SIGINT"},
        {pc::StopReason::Terminate, 143, "end tick=9 signal=SIGTERM"},
        {pc::StopReason::HostClosed, 0, "end tick=9 closed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record::end_line({c.stop, c.status, 9}), c.line);
}

} // namespace
