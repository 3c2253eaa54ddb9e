// The demo end to end: the frame loop, the key bindings and the ending, as
// the trace of a headless run shows them.
#include "e2e/demo_fixture.h"

namespace {

using test::DemoRun;
using test::TraceFrame;

// Index of the first frame whose act is `act` at or after `from`.
std::size_t first_of(const std::vector<TraceFrame>& f, int act, std::size_t from = 0) {
    for (std::size_t i = from; i < f.size(); ++i)
        if (f[i].act == act) return i;
    return f.size();
}

TEST_F(DemoRun, OpensWithAct5From250x50ThenIdlesForever) {
    const Result r = run("", 40);
    ASSERT_EQ(r.process.status, 0) << r.process.err;
    EXPECT_EQ(r.process.out, "       OK!  XMS ! \n");
    const auto& f = r.trace.frames;
    ASSERT_EQ(f.size(), 41u); // ticks 0 to 40, one present each
    // Act 5 moves by (-1, +1) a tick from (250, 50); on its last tick the
    // player falls back to act 0.
    const int acts[] = {5, 5, 0, 0, 0};
    const int frms[] = {1, 2, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f[i].frame, static_cast<std::uint64_t>(i + 1));
        EXPECT_EQ(f[i].tick, static_cast<std::uint64_t>(i));
        EXPECT_EQ(f[i].act, acts[i]) << i;
        EXPECT_EQ(f[i].frm, frms[i]) << i;
    }
    EXPECT_EQ(f[0].ax, 249);
    EXPECT_EQ(f[0].ay, 51);
    EXPECT_EQ(f[2].ax, 247);
    EXPECT_EQ(f[2].ay, 53);
    for (std::size_t i = 2; i < f.size(); ++i) {
        EXPECT_EQ(f[i].act, 0) << i;
        EXPECT_EQ(f[i].ax, 247);
    }
    // The idle act's two frames alternate on screen.
    EXPECT_NE(f[3].crc, f[4].crc);
    EXPECT_EQ(f[3].crc, f[5].crc);
    EXPECT_EQ(r.trace.end, "end tick=40 limit");
}

TEST_F(DemoRun, EscapeDuringTheOpeningGoesStraightToTheEnding) {
    const Result r = run("1 tap esc\n60 tap space\n");
    ASSERT_EQ(r.process.status, 0) << r.process.err;
    const auto& f = r.trace.frames;
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f[0].act, 5);
    EXPECT_EQ(f[1].act, 6); // the ending's first frame, right after the pass that saw Escape
    EXPECT_EQ(f[1].ax, 137);
    EXPECT_EQ(f[1].ay, 60);
    for (const TraceFrame& x : f) EXPECT_TRUE(x.act == 5 || x.act == 6 || &x == &f.back());
    // The last present is the fall-back after act 6's last frame.
    EXPECT_EQ(f.back().act, 0);
    EXPECT_EQ(r.trace.end, "end tick=59 status=0");
}

TEST_F(DemoRun, EndingWalksLeftPausesOnFrame1AndWaitsForAKeyGoingDown) {
    const Result r = run("10 down esc\n11 up esc\n80 down a\n");
    ASSERT_EQ(r.process.status, 0) << r.process.err;
    const auto ending = from_act(r.trace, 6);
    ASSERT_EQ(ending.size(), 9u); // act 6's nine frames, the last showing the fall-back
    int expected_ax = 138;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        // ax goes down by one on every tick after which the frame index is below 7.
        if (ending[i].frm < 7) --expected_ax;
        EXPECT_EQ(ending[i].ax, expected_ax) << i;
        EXPECT_EQ(ending[i].ay, 60);
    }
    EXPECT_EQ(ending[0].frm, 1);
    // The tick after which the frame index is 1 lasts 200 ms: 3 or 4 ticks.
    const std::uint64_t pause = ending[1].tick - ending[0].tick;
    EXPECT_TRUE(pause == 3 || pause == 4) << pause;
    for (std::size_t i = 2; i < ending.size(); ++i) EXPECT_EQ(ending[i].tick - ending[i - 1].tick, 1u);
    EXPECT_EQ(ending.back().act, 0);
    // The key released before the wait does not end it; the next key going
    // down does.
    EXPECT_EQ(r.trace.end, "end tick=79 status=0");
}

TEST_F(DemoRun, EscapeHeldIntoTheEndingEndsTheFinalWaitAtOnce) {
    const Result r = run("10 down esc\n", 200);
    ASSERT_EQ(r.process.status, 0) << r.process.err;
    // Escape repeats while held, so the last key event before the wait is a
    // key going down: the wait returns at once, right after the tick that
    // ended the last pass of the ending.
    EXPECT_EQ(r.trace.frames.back().act, 0);
    EXPECT_EQ(r.trace.end,
              "end tick=" + std::to_string(r.trace.frames.back().tick + 1) + " status=0");
}

TEST_F(DemoRun, AKeyUpBeforeTheEndingFinishesDoesNotEndTheWait) {
    const Result r = run("10 down esc\n12 up esc\n", 100);
    EXPECT_EQ(r.process.status, 0);
    EXPECT_EQ(r.trace.end, "end tick=100 limit");
}

TEST_F(DemoRun, EscapeCountsOnlyWhenDownAtTheEndOfAPass) {
    // Down and up before the same tick: both bytes arrive inside the wait,
    // and the test after the restore sees the key up.
    const Result r = run("20 down esc\n20 up esc\n", 60);
    EXPECT_EQ(r.trace.end, "end tick=60 limit");
    for (const TraceFrame& f : r.trace.frames) EXPECT_NE(f.act, 6);
}

TEST_F(DemoRun, ActKeysWhileAnotherActPlaysAreNotRemembered) {
    // Keypad 4 down and up again while the opening plays.
    const Result r = run("1 down kp4\n2 up kp4\n", 30);
    for (const TraceFrame& f : r.trace.frames) EXPECT_NE(f.act, 2);
}

TEST_F(DemoRun, AHeldActKeyRepeatsItsActWithNoIdleFrameBetween) {
    const Result r = run("6 down kp5\n30 up kp5\n", 40);
    const auto& f = r.trace.frames;
    const std::size_t start = first_of(f, 4);
    ASSERT_LT(start, f.size());
    // Act 4 has two frames: its runs follow one another; the line after a
    // run shows act 0 only because the player fell back within that tick.
    for (std::size_t i = start; f[i + 1].tick < 30; ++i) {
        if (f[i].act == 0) {
            EXPECT_EQ(f[i].frm, 0) << "an idle frame was drawn at tick " << f[i].tick;
            EXPECT_EQ(f[i + 1].act, 4) << f[i + 1].tick;
        }
    }
}

TEST_F(DemoRun, AllThreeActKeysDownStartAct1) {
    const Result r = run("6 down kp7\n6 down kp4\n6 down kp5\n7 up kp7\n7 up kp4\n7 up kp5\n", 20);
    const auto& f = r.trace.frames;
    const std::size_t start = first_of(f, 1);
    ASSERT_LT(start, f.size());
    EXPECT_EQ(f[start].tick, 6u);
    for (const TraceFrame& x : f) EXPECT_TRUE(x.act != 2 && x.act != 4);
}

TEST_F(DemoRun, Keypad7HeldChainsAct1IntoAct3AndBack) {
    const Result r = run("6 down kp7\n", 30);
    const auto& f = r.trace.frames;
    const std::size_t s = first_of(f, 1);
    ASSERT_LT(s + 6, f.size());
    // Frames 0 to 3 of act 1, then act 3 instead of frame 4.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f[s + k].act, 1);
        EXPECT_EQ(f[s + k].frm, k + 1);
    }
    EXPECT_EQ(f[s + 4].act, 3);
    EXPECT_EQ(f[s + 4].frm, 1);
    EXPECT_EQ(f[s + 5].act, 0); // act 3's last frame drawn, fall-back
    EXPECT_EQ(f[s + 6].act, 1); // still held: act 1 again
    EXPECT_EQ(f[s + 6].frm, 1);
}

TEST_F(DemoRun, Keypad7AtFrame4StartsAct3FromTheDeltaPairReached) {
    // Act 1 frame 4 shows three ticks; act 3's first frame shows five ticks
    // moving 1, 2, 3, 4, 5 pixels right on its pairs 0 to 4.
    data.acts[1] = test::simple_act(1, 6, 1, -2, 0);
    data.acts[1].frames[4].repeat = 3;
    for (auto& p : data.acts[1].frames[4].pairs) p = {0, 0};
    data.acts[3] = test::simple_act(3, 2, 1, 0, 0);
    data.acts[3].frames[0].repeat = 5;
    for (int k = 0; k < 30; ++k) data.acts[3].frames[0].pairs[k] = {static_cast<std::int8_t>(k + 1), 0};
    // Start the jump, let go, press again when frame 4 has shown two ticks.
    const Result r = run("5 tap kp7\n11 down kp7\n12 up kp7\n", 25);
    const auto& f = r.trace.frames;
    const std::size_t s = first_of(f, 3);
    ASSERT_LT(s + 3, f.size());
    EXPECT_EQ(f[s].tick, 11u);
    EXPECT_EQ(f[s - 1].act, 1);
    EXPECT_EQ(f[s - 1].frm, 4);
    // Entered at pair 2: three ticks with +3, +4, +5, then frame 1.
    EXPECT_EQ(f[s].ax - f[s - 1].ax, 3);
    EXPECT_EQ(f[s].frm, 0);
    EXPECT_EQ(f[s + 1].ax - f[s].ax, 4);
    EXPECT_EQ(f[s + 2].ax - f[s + 1].ax, 5);
    EXPECT_EQ(f[s + 2].frm, 1);
    // That took ax past 250 within the tick; the next pass sets it back
    // before the act moves it again.
    EXPECT_EQ(f[s + 2].ax, 251);
    EXPECT_EQ(f[s + 3].ax, 250);
}

TEST_F(DemoRun, Keypad6PushesRightTenAPassUpTo250) {
    // Walk left first (act 2: 30 pixels), then hold keypad 6.
    const Result r = run("5 tap kp4\n15 down kp6\n", 30);
    const auto& f = r.trace.frames;
    std::size_t i = 0;
    while (i < f.size() && f[i].tick < 15) ++i;
    ASSERT_LT(i + 6, f.size());
    EXPECT_EQ(f[i - 1].ax, 217);
    EXPECT_EQ(f[i].ax, 227);
    EXPECT_EQ(f[i + 1].ax, 237);
    EXPECT_EQ(f[i + 2].ax, 247);
    for (std::size_t j = i + 3; j < f.size(); ++j) EXPECT_EQ(f[j].ax, 250);
}

struct SameKeys {
    const char* grey;
    const char* keypad;
};

class GreyKeys : public DemoRun, public ::testing::WithParamInterface<SameKeys> {};

TEST_P(GreyKeys, ActLikeTheKeypadKeys) {
    auto script = [](const char* key) {
        return std::string("5 tap kp4\n15 down ") + key + "\n17 up " + key + "\n20 down " + key +
               "\n30 up " + key + "\n";
    };
    const Result keypad = run(script(GetParam().keypad), 40);
    const Result grey = run(script(GetParam().grey), 40);
    ASSERT_EQ(keypad.process.status, 0);
    ASSERT_EQ(grey.trace.frames.size(), keypad.trace.frames.size());
    for (std::size_t i = 0; i < grey.trace.frames.size(); ++i) {
        EXPECT_EQ(grey.trace.frames[i].act, keypad.trace.frames[i].act) << i;
        EXPECT_EQ(grey.trace.frames[i].ax, keypad.trace.frames[i].ax) << i;
        EXPECT_EQ(grey.trace.frames[i].crc, keypad.trace.frames[i].crc) << i;
    }
    // And the key did something.
    const Result none = run("5 tap kp4\n", 40);
    bool differs = false;
    for (std::size_t i = 0; i < none.trace.frames.size(); ++i)
        differs = differs || none.trace.frames[i].crc != grey.trace.frames[i].crc;
    EXPECT_TRUE(differs);
}

INSTANTIATE_TEST_SUITE_P(Keys, GreyKeys,
                         ::testing::Values(SameKeys{"home", "kp7"}, SameKeys{"left", "kp4"},
                                           SameKeys{"right", "kp6"}),
                         [](const auto& info) { return std::string(info.param.grey); });

TEST_F(DemoRun, TheKeyBindingsAreNotReadDuringTheEnding) {
    const Result plain = run("10 down esc\n11 up esc\n60 tap a\n");
    const Result keys = run("10 down esc\n11 up esc\n13 down kp6\n13 down kp7\n14 up kp6\n14 up kp7\n"
                            "60 tap a\n");
    const auto a = from_act(plain.trace, 6), b = from_act(keys.trace, 6);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].ax, b[i].ax) << i;
        EXPECT_EQ(a[i].act, b[i].act) << i;
        EXPECT_EQ(a[i].crc, b[i].crc) << i;
    }
}

} // namespace
