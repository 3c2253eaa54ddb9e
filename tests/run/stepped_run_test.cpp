// The run a host steps (run::SteppedRun): stepped one tick at a time or in
// strides, it shows the frames of a whole headless run at the same ticks;
// live keys handed over at a step's start land where a key script's line
// puts them; the program's end and a host that goes away mid-run.
#include "input/key_script.h"
#include "input/live_keys.h"
#include "record/frame.h"
#include "record/trace.h"
#include "run/demo_run.h"
#include "run/stepped_run.h"
#include "support/demo_data.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class SteppedRunTest : public ::testing::Test {
  protected:
    SteppedRunTest() { test::write_demo(dir_.path()); }

    pc::MachineSettings settings() const {
        pc::MachineSettings s;
        s.current_dir = dir_.path();
        return s;
    }

    // The trace lines of every present, as --trace writes them.
    static void watch(pc::Machine& m, std::vector<std::string>& lines) {
        m.set_console([](std::string_view) {});
        m.set_present_observer([&m, &lines] {
            lines.push_back(record::TraceWriter::frame_line(m, lines.size() + 1));
        });
    }

    // The frames of a whole headless run of `script` up to `ticks`. (Not
    // while a stepped run's program is parked: the library's globals are
    // the one program's.)
    std::vector<std::string> headless(const std::string& script, std::uint64_t ticks) const {
        pc::MachineSettings s = settings();
        s.max_ticks = ticks;
        run::DemoRun run(s, input::parse_key_script(script, "test.keys"));
        std::vector<std::string> lines;
        watch(run.machine(), lines);
        run.run();
        return lines;
    }

    static std::uint64_t tick_of(const std::string& line) {
        return std::stoull(line.substr(line.find("tick=") + 5));
    }

    test::TempDir dir_;
};

TEST_F(SteppedRunTest, StepsShowTheFramesOfAHeadlessRunAtTheSameTicks) {
    const std::string script = "3 down kp7\n9 up kp7\n30 tap kp4\n50 down kp6\n61 up kp6\n";
    const std::vector<std::string> whole = headless(script, 80);
    // One tick at a time, in strides of 7 ticks and in one step of 80 (what
    // the program does never depends on how the host cuts the time, and a
    // long step drops no tick).
    for (const pc::Cycles stride : {pc::Cycles{1}, pc::Cycles{7}, pc::Cycles{80}}) {
        run::SteppedRun run(settings(), input::parse_key_script(script, "test.keys"));
        std::vector<std::string> lines;
        watch(run.machine(), lines);
        ASSERT_TRUE(run.step_to(0));
        EXPECT_EQ(lines.size(), 1u) << "the start-up presents the opening's first frame";
        for (std::uint64_t t = stride; t <= 80; t += stride) {
            ASSERT_TRUE(run.step_to(pc::tick_due(t + 1) - 1));
            EXPECT_EQ(run.machine().timer().ticks(), t);
            // After the step to tick t: every frame of the headless run up
            // to tick t, and none after.
            std::vector<std::string> head;
            for (const std::string& line : whole)
                if (tick_of(line) <= t) head.push_back(line);
            ASSERT_EQ(lines, head) << "stride " << stride << ", tick " << t;
        }
    }
}

TEST_F(SteppedRunTest, LiveKeysBetweenStepsLandWhereAScriptLinePutsThem) {
    // A pad's jump pressed before step 5 and let go before step 6: the
    // short-press rule keeps it down one tick, the script "5 down / 6 up".
    // A host key held over steps 20 to 24: "20 down kp4, 25 up kp4".
    const std::vector<std::string> expected =
        headless("5 down kp7\n6 up kp7\n20 down kp4\n25 up kp4\n", 40);
    run::SteppedRun run(settings());
    std::vector<std::string> lines;
    watch(run.machine(), lines);
    const pc::KeyDef& kp4 = *pc::key_by_name("kp4");
    for (std::uint64_t r = 1; r <= 40; ++r) {
        ASSERT_TRUE(run.step_tick([r, &kp4](input::LiveKeys& live) {
            if (r == 5) live.pad_control(0, input::PadControl::East, true);
            if (r == 6) live.pad_control(0, input::PadControl::East, false);
            if (r == 20) live.host_key(kp4, true);
            if (r == 25) live.host_key(kp4, false);
        }));
    }
    EXPECT_EQ(lines, expected);
}

TEST_F(SteppedRunTest, TheProgramsEndEndsTheSteps) {
    // Escape, the ending, then a key for its last wait.
    const std::vector<std::string> expected = headless("10 tap esc\n60 tap a\n", 200);
    run::SteppedRun run(settings(), input::parse_key_script("10 tap esc\n60 tap a\n", "t.keys"));
    std::vector<std::string> lines;
    watch(run.machine(), lines);
    std::uint64_t steps = 0;
    while (run.step_tick())
        ASSERT_LT(++steps, 200u);
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.outcome()->stop, pc::StopReason::None);
    EXPECT_EQ(run.outcome()->status, 0);
    // The key's step (the 60th) is the last: the key comes at tick 60's
    // cycle, before the tick, and the program ends on it.
    EXPECT_EQ(steps, 59u);
    EXPECT_EQ(run.machine().timer().ticks(), 59u);
    EXPECT_FALSE(run.step_tick());
    EXPECT_EQ(lines, expected);
}

TEST_F(SteppedRunTest, AfterEachStepTheScreenIsTheFrameLastPresented) {
    // Through the ending to the program's end, whose text screen is not
    // the program's picture: the last frame stays.
    run::SteppedRun run(settings(), input::parse_key_script("10 tap esc\n60 tap a\n", "t.keys"));
    run.machine().set_console([](std::string_view) {});
    record::ScreenFrame presented;
    std::uint64_t presents = 0;
    run.machine().set_present_observer([&] {
        record::capture_frame(run.machine(), presented);
        ++presents;
    });
    bool on = run.step_to(0);
    while (true) {
        ASSERT_EQ(run.shows(), presents) << "one show for each step's new frame";
        EXPECT_EQ(run.screen().pixels, presented.pixels) << run.machine().timer().ticks();
        EXPECT_EQ(run.screen().palette, presented.palette) << run.machine().timer().ticks();
        if (!on) break;
        const std::uint64_t before = presents;
        on = run.step_tick();
        // A step presents one frame at the most (the ending's pause aside).
        EXPECT_LE(presents, before + 1);
    }
    EXPECT_EQ(run.machine().vga().mode(), 0x03);
}

TEST_F(SteppedRunTest, AProgramThatCannotStartEndsAtItsFirstStep) {
    std::filesystem::remove(dir_.path() / "z3.act");
    run::SteppedRun run(settings());
    std::string console;
    std::vector<std::string> reasons;
    run.machine().set_console([&](std::string_view s) { console += s; });
    run.machine().set_diagnostics([&](std::string_view s) { reasons.emplace_back(s); });
    EXPECT_FALSE(run.step_to(0));
    ASSERT_TRUE(run.ended());
    EXPECT_NE(run.outcome()->status, 0);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].rfind("z3.act: cannot be opened", 0), 0u) << reasons[0];
}

TEST_F(SteppedRunTest, AHostGoingAwayMidRunStopsTheProgramAtItsWait) {
    // Destroyed while parked in Dly_time, in delay (the ending's pause) and
    // before it ever started: each returns, leaves no thread behind (the
    // next run may start) and nothing leaked (LSan, in the sanitizer build).
    for (const std::uint64_t ticks : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{25}}) {
        run::SteppedRun run(settings(), input::parse_key_script("10 tap esc\n", "t.keys"));
        run.machine().set_console([](std::string_view) {});
        for (std::uint64_t t = 0; t < ticks; ++t)
            ASSERT_TRUE(run.step_tick());
    }
    run::SteppedRun next(settings());
    next.machine().set_console([](std::string_view) {});
    EXPECT_TRUE(next.step_tick());
}

TEST_F(SteppedRunTest, OneProgramAtATime) {
    run::SteppedRun first(settings());
    first.machine().set_console([](std::string_view) {});
    ASSERT_TRUE(first.step_tick());
    run::SteppedRun second(settings());
    EXPECT_THROW(second.step_tick(), std::logic_error);
    // The first goes on undisturbed.
    EXPECT_TRUE(first.step_tick());
    EXPECT_EQ(first.machine().timer().ticks(), 2u);
}

} // namespace
