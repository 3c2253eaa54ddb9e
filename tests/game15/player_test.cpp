#include "player_fixture.h"

namespace {

using namespace player_test;

TEST_F(Player, ExampleFrameOfThreeTicks) {
    TestFrame first = frame(9, 3, {{2, 0}, {3, -1}, {1, 0}, {50, 50}});
    first.padding = 7; // Bptr moves by the block's size, not the image's
    load(1, {first, frame(10, 1, {{4, 4}})});
    place(100, 50);
    set_act(1);
    ASSERT_EQ(Rpt_cnt, 1);

    struct Tick {
        Drawn drawn;
        int rpt_cnt, frm;
        std::uint32_t bptr;
    };
    const std::uint32_t block0 = _Size[1][0];
    EXPECT_EQ(block0, 61u + 10 + 4 + 7);
    const Tick ticks[] = {
        {at(102, 50, 9), 2, 0, 0},
        {at(105, 49, 9), 3, 0, 0},
        {at(106, 49, 9), 1, 1, block0},
        {at(110, 53, 10), 1, 0, 0}, // the act's last frame: act 0 is next
        {at(110, 53, kIdleColour, 1), 1, 0, 0},
    };
    for (std::size_t t = 0; t < std::size(ticks); ++t) {
        SCOPED_TRACE(testing::Message() << "tick " << t + 1);
        EXPECT_EQ(tick(), ticks[t].drawn);
        EXPECT_EQ(Rpt_cnt, ticks[t].rpt_cnt);
        EXPECT_EQ(_Frm, ticks[t].frm);
        EXPECT_EQ(Bptr, ticks[t].bptr);
        EXPECT_EQ(act_no, t < 3 ? 1 : 0);
    }
    EXPECT_EQ(_Rpt, 1);
}

TEST_F(Player, AFrameIsShownForItsRepeatCountOfTicksZeroPlayingLikeOne) {
    const std::pair<int, int> table[] = {{0, 1}, {1, 1}, {2, 2}, {5, 5}, {30, 30}};
    for (auto [repeat, ticks] : table) {
        SCOPED_TRACE(testing::Message() << "R = " << repeat);
        std::vector<std::pair<std::int8_t, std::int8_t>> pairs;
        for (int k = 0; k < 30; ++k)
            pairs.push_back({1, 0}); // one column per tick
        load(1, {frame(7, static_cast<std::uint8_t>(repeat), pairs)});
        place(10, 10);
        Rpt_cnt = 1;
        set_act(1);
        for (int t = 1; t <= ticks; ++t) {
            EXPECT_EQ(tick(), at(10 + t, 10, 7)) << "tick " << t;
            EXPECT_EQ(_Rpt, repeat);
        }
        EXPECT_EQ(act_no, 0);
        EXPECT_EQ(tick(), at(10 + ticks, 10, kIdleColour, 1));
    }
}

TEST_F(Player, XIsClampedAtZeroTestedAgainstOne) {
    struct Case {
        std::int16_t x;
        std::int8_t dx;
        std::int16_t after;
    };
    const Case cases[] = {{3, -5, 0}, {0, 0, 0},  {1, 0, 1},    {1, -1, 0},     {2, -1, 1},
                          {-7, 0, 0}, {-7, 8, 1}, {0, -128, 0}, {300, 127, 427}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " + " << int(c.dx));
        load(1, {frame(5, 1, {{c.dx, 0}}, 1, 1)});
        place(c.x, 40);
        set_act(1);
        const Drawn d = tick();
        EXPECT_EQ(ax, c.after);
        // x is never negative, so the sprite never wraps onto the row above.
        if (c.after < 320)
            EXPECT_EQ(d, at(c.after, 40, 5, 1));
        else
            EXPECT_EQ(d, at(c.after - 320, 41, 5, 1)); // wraps to the next row
    }
}

TEST_F(Player, YIsUnbounded) {
    load(1, {frame(5, 3, {{0, -6}, {0, -10}, {0, 120}})});
    place(50, 5);
    set_act(1);
    EXPECT_EQ(tick(), at(50, 0, 5, 2)); // y = -1: only the bottom row shows
    EXPECT_EQ(ay, -1);
    EXPECT_EQ(tick().pixels, 0); // y = -11: wholly above the top
    EXPECT_EQ(ay, -11);
    EXPECT_EQ(tick(), at(50, 109, 5));
    load(2, {frame(5, 2, {{0, 90}, {0, 90}})});
    set_act(2);
    EXPECT_EQ(tick(), at(50, 199, 5, 2)); // the bottom row is off the screen
    EXPECT_EQ(tick().pixels, 0);
    EXPECT_EQ(ay, 289);
}

TEST_F(Player, OneFrameActOfTwoTicksThenTheIdleAct) {
    load(1, {frame(8, 2, {{1, 1}, {1, 1}})});
    place(20, 20);
    set_act(1);
    EXPECT_EQ(tick(), at(21, 21, 8));
    EXPECT_EQ(act_no, 1);
    EXPECT_EQ(tick(), at(22, 22, 8));
    EXPECT_EQ(act_no, 0);
    EXPECT_EQ(_Frm, 0);
    EXPECT_EQ(Bptr, 0u);
    EXPECT_TRUE(buf2nd_holds(0));
    EXPECT_EQ(tick(), at(22, 22, kIdleColour, 1));
}

TEST_F(Player, TheIdleActRestartsWithItsDataCopiedFromTheBlockAgain) {
    load(0, {frame(11, 1, {{1, 0}}, 1, 1), frame(12, 2, {{1, 0}, {1, 0}}, 1, 1)});
    place(0, 0);
    set_act(0);
    EXPECT_EQ(tick(), at(1, 0, 11, 1));
    EXPECT_EQ(tick(), at(2, 0, 12, 1));
    // Spoil frame 0's pixel in Buf2nd while the last frame plays.
    Buf2nd[kFramePrefix + 10] = 99;
    EXPECT_EQ(tick(), at(3, 0, 12, 1));
    EXPECT_EQ(act_no, 0);
    EXPECT_EQ(_Frm, 0);
    EXPECT_TRUE(buf2nd_holds(0));
    EXPECT_EQ(tick(), at(4, 0, 11, 1));
}

TEST_F(Player, TheImageIsCopiedFromBuf2ndOnEveryTick) {
    load(1, {frame(8, 3, {}, 1, 1)});
    place(30, 30);
    set_act(1);
    EXPECT_EQ(tick(), at(30, 30, 8, 1));
    Buf2nd[kFramePrefix + 10] = 77;
    EXPECT_EQ(tick(), at(30, 30, 77, 1));
    EXPECT_EQ(_act[10], 77);
}

// An act started while the previous act's frame has played two of its ticks
// (Rpt_cnt = 3) begins its first frame at delta pair 2.
TEST_F(Player, AnActStartedPartWayThroughAFrameBeginsAtALaterPair) {
    struct Case {
        std::uint8_t repeat;
        std::vector<int> xs; // where the first frame is drawn, tick by tick
    };
    const Case cases[] = {{5, {103, 107, 112}}, {2, {103}}, {3, {103}}, {1, {103}}};
    // Pair k of the new act's first frame moves k + 1 columns.
    std::vector<std::pair<std::int8_t, std::int8_t>> pairs;
    for (int k = 0; k < 30; ++k)
        pairs.push_back({static_cast<std::int8_t>(k + 1), 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R = " << int(c.repeat));
        load(1, {frame(3, 4, {})});
        load(2, {frame(4, c.repeat, pairs), frame(6, 1, {})});
        place(100, 60);
        set_act(1);
        tick();
        tick();
        ASSERT_EQ(Rpt_cnt, 3);
        set_act(2);
        EXPECT_EQ(Rpt_cnt, 3);
        for (int x : c.xs)
            EXPECT_EQ(tick(), at(x, 60, 4));
        EXPECT_EQ(_Frm, 1);
        EXPECT_EQ(Rpt_cnt, 1);
        EXPECT_EQ(tick(), at(c.xs.back(), 60, 6));
        EXPECT_EQ(act_no, 0);
    }
}

// next_step reads, without playing, the pair that the next tick moves by:
// across a frame's ticks, into the next frame, after an act started part
// way through a frame, and into the idle act.
TEST_F(Player, NextStepIsThePairTheNextTickMovesBy) {
    load(1, {frame(3, 4, {})});
    load(2, {frame(9, 3, {{2, 0}, {3, -1}, {-4, 7}}), frame(10, 2, {{5, 5}, {-6, -2}})});
    place(100, 50);
    set_act(1);
    tick(); // Rpt_cnt 2: act 2 starts at its frame's second pair
    set_act(2);
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(testing::Message() << "tick " << t + 1);
        const std::uint8_t rpt_cnt = Rpt_cnt, frm = _Frm;
        const ActStep step = next_step();
        EXPECT_EQ(Rpt_cnt, rpt_cnt) << "reading it changes nothing";
        EXPECT_EQ(_Frm, frm);
        const int x = ax, y = ay;
        tick();
        EXPECT_EQ(ax - x, step.dx);
        EXPECT_EQ(ay - y, step.dy);
    }
    EXPECT_EQ(act_no, 0);
    // The pairs of that run, in order: frame 0 from pair 1, frame 1, idle.
    set_act(2);
    Rpt_cnt = 1;
    EXPECT_EQ(next_step().dx, 2);
    Rpt_cnt = 3;
    EXPECT_EQ(next_step().dx, -4);
    EXPECT_EQ(next_step().dy, 7);
}

TEST_F(Player, NextStepBeforeTheProgramIsLoadedIsNoMove) {
    Buf2nd = nullptr;
    const ActStep step = next_step();
    EXPECT_EQ(step.dx, 0);
    EXPECT_EQ(step.dy, 0);
    load_program();
}

TEST_F(Player, PpStepsToTheNextFrameAndStartsTheIdleActAfterTheLast) {
    load(1, {frame(3, 1, {}), frame(3, 1, {})});
    set_act(1);
    Bptr = 1234;
    _Frm = 3;
    EXPECT_EQ(Pp(3, 5), 4);
    EXPECT_EQ(act_no, 1);
    EXPECT_EQ(Bptr, 1234u);
    EXPECT_EQ(_Frm, 3);
    EXPECT_TRUE(buf2nd_holds(1));

    EXPECT_EQ(Pp(4, 5), 0);
    EXPECT_EQ(act_no, 0);
    EXPECT_EQ(Bptr, 0u);
    EXPECT_EQ(_Frm, 0);
    EXPECT_TRUE(buf2nd_holds(0));

    // The comparison is signed: a negative index steps up.
    set_act(1);
    EXPECT_EQ(Pp(-1, 5), 0);
    EXPECT_EQ(act_no, 1);
    EXPECT_EQ(Pp(0, 0), 0);
    EXPECT_EQ(act_no, 0);
}

TEST_F(Player, ThePositionCarriesOverFromActToAct) {
    load(1, {frame(3, 2, {{5, 1}, {5, 1}})});
    load(2, {frame(4, 1, {{-2, 3}})});
    place(40, 40);
    set_act(1);
    EXPECT_EQ(tick(), at(45, 41, 3));
    EXPECT_EQ(tick(), at(50, 42, 3));
    EXPECT_EQ(tick(), at(50, 42, kIdleColour, 1)); // the idle act does not move
    set_act(2);
    EXPECT_EQ(ax, 50);
    EXPECT_EQ(ay, 42);
    EXPECT_EQ(tick(), at(48, 45, 4));
}

TEST_F(Player, SetActResetsTheFrameAndLeavesTheRestAlone) {
    load(1, {frame(3, 4, {}), frame(4, 1, {})});
    load(2, {frame(5, 1, {})});
    set_act(1);
    tick();
    tick();
    tick();
    tick(); // frame 1 now
    ASSERT_EQ(_Frm, 1);
    ax = 123;
    ay = -45;
    Rpt_cnt = 7;
    _Rpt = 9;
    set_act(2);
    EXPECT_EQ(act_no, 2);
    EXPECT_EQ(_Frm, 0);
    EXPECT_EQ(Bptr, 0u);
    EXPECT_EQ(Rpt_cnt, 7);
    EXPECT_EQ(_Rpt, 9);
    EXPECT_EQ(ax, 123);
    EXPECT_EQ(ay, -45);
    EXPECT_TRUE(buf2nd_holds(2));

    // Starting the current act again starts it from frame 0, data copied.
    std::memset(Buf2nd, 0, 200);
    set_act(2);
    EXPECT_TRUE(buf2nd_holds(2));
    EXPECT_EQ(_Frm, 0);
}

} // namespace
