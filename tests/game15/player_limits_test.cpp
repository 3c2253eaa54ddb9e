// The act player outside the limits that the loader keeps: act numbers that
// name no loaded act, and tables or act data changed behind the loader's
// back. The player changes nothing it should not, and never reads or
// writes outside its buffers (the sanitizer build sees the globals' ends).
#include "player_fixture.h"

#include <algorithm>
#include <climits>

namespace {

using namespace player_test;

struct State {
    std::uint8_t act_no, frm, rpt_cnt, rpt;
    std::uint32_t bptr;
    std::int16_t ax, ay;
    std::vector<std::uint8_t> buf2nd, act;
    bool operator==(const State&) const = default;
};

State state() {
    return {act_no,
            _Frm,
            Rpt_cnt,
            _Rpt,
            Bptr,
            ax,
            ay,
            std::vector<std::uint8_t>(Buf2nd, Buf2nd + kBuf2ndBytes),
            std::vector<std::uint8_t>(_act, _act + kActImageBytes)};
}

class PlayerLimits : public Player {
  protected:
    void SetUp() override {
        Player::SetUp();
        load(1, {frame(3, 4, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}), frame(4, 2, {{1, 1}})});
        place(60, 70);
        set_act(1);
        tick();
        tick();
    }
    // Guard bytes in real-mode memory right after Buf2nd.
    std::uint8_t* after_buf2nd() {
        return m().memory().data() + pc::linear(Buf2nd_far) + kBuf2ndBytes;
    }
};

TEST_F(PlayerLimits, SetActOutsideZeroToNineteenChangesNothing) {
    tick();
    tick(); // into frame 1: no state variable is at its reset value
    ASSERT_EQ(_Frm, 1);
    ASSERT_NE(Bptr, 0u);
    const State before = state();
    for (int a : {-1, 20, 21, 255, 256, INT_MIN, INT_MAX}) {
        set_act(a);
        EXPECT_TRUE(state() == before) << a;
    }
}

TEST_F(PlayerLimits, AnActNeverLoadedBecomesCurrentAndPlaysNothing) {
    std::fill(Buf2nd, Buf2nd + kBuf2ndBytes, 0x3C);
    State before = state();
    set_act(7);
    EXPECT_EQ(act_no, 7);
    EXPECT_EQ(_Frm, 0);
    EXPECT_EQ(Bptr, 0u);
    before.act_no = 7;
    before.frm = 0;
    before.bptr = 0;
    EXPECT_TRUE(state() == before) << "Buf2nd and the rest as they were";

    EXPECT_EQ(tick().pixels, 0);
    EXPECT_TRUE(state() == before) << "Do_act did something";
}

TEST_F(PlayerLimits, DoActWithNoFramesDoesNothing) {
    Fcnt[1] = 0;
    const State before = state();
    EXPECT_EQ(tick().pixels, 0);
    EXPECT_TRUE(state() == before);
}

TEST_F(PlayerLimits, AnActNumberPastTheTablesPlaysNothing) {
    act_no = 25;
    const State before = state();
    EXPECT_EQ(tick().pixels, 0);
    EXPECT_TRUE(state() == before);
}

TEST_F(PlayerLimits, TheRepeatCountIsComparedUnsigned) {
    // 200 is -56 as a signed byte, which would end the frame at once.
    Buf2nd[0] = 200;
    EXPECT_EQ(tick(), at(63, 76, 3));
    EXPECT_EQ(_Rpt, 200);
    EXPECT_EQ(Rpt_cnt, 4);
    EXPECT_EQ(_Frm, 0);
}

TEST_F(PlayerLimits, AMoveLongerThanBuf2ndCarriesOnly64000Bytes) {
    std::fill(after_buf2nd(), after_buf2nd() + 1536, 0xA5);
    std::fill(block(XMS_xp).begin() + act_IDX[1].lct, block(XMS_xp).end(), 0x5A);
    act_IDX[1].siz = 65534;
    set_act(1);
    EXPECT_TRUE(
        std::all_of(Buf2nd, Buf2nd + kBuf2ndBytes, [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_TRUE(std::all_of(after_buf2nd(), after_buf2nd() + 1536,
                            [](std::uint8_t b) { return b == 0xA5; }));
}

TEST_F(PlayerLimits, TheImageCopyStopsAtTheEndOfAct) {
    _Size[1][0] = 65535;
    Buf2nd[kFramePrefix + kActImageBytes - 1] = 0x42;
    Buf2nd[kFramePrefix + kActImageBytes] = 0x43;
    tick();
    EXPECT_EQ(_act[kActImageBytes - 1], 0x42);
}

TEST_F(PlayerLimits, TheImageCopyStopsAtTheEndOfBuf2nd) {
    _Size[1][0] = 1000; // more than is left of Buf2nd
    Bptr = 63900;
    Buf2nd[63900] = 4;                            // R
    std::fill(Buf2nd + 63901, Buf2nd + 63961, 0); // the delta pairs
    for (std::uint32_t i = 63961; i < kBuf2ndBytes; ++i)
        Buf2nd[i] = static_cast<std::uint8_t>(i);
    Buf2nd[63961] = 1; // a 1 x 1 record
    Buf2nd[63962] = 1;
    std::fill(after_buf2nd(), after_buf2nd() + 64, 0xA5);
    std::fill(_act, _act + kActImageBytes, 0x77);
    EXPECT_EQ(tick(), at(62, 74, Buf2nd[63971], 1));
    EXPECT_TRUE(std::equal(Buf2nd + 63961, Buf2nd + kBuf2ndBytes, _act));
    EXPECT_EQ(_act[kBuf2ndBytes - 63961], 0x77);
}

TEST_F(PlayerLimits, DeltaPairsAndRepeatCountsPastBuf2ndReadAsZero) {
    std::fill(after_buf2nd(), after_buf2nd() + 64, 0x05);
    Bptr = 63999;
    Buf2nd[63999] = 9; // R; its pair 2 would be at 64004 and 64005
    tick();
    EXPECT_EQ(ax, 62);
    EXPECT_EQ(ay, 74);
    EXPECT_EQ(_Rpt, 9);
    EXPECT_EQ(Rpt_cnt, 4);

    Bptr = 64000;
    tick();
    EXPECT_EQ(ax, 62);
    EXPECT_EQ(ay, 74);
    EXPECT_EQ(_Rpt, 0); // past the end: the frame ends
    EXPECT_EQ(_Frm, 1);
}

TEST_F(PlayerLimits, FrameIndicesStayInsideTheTables) {
    load(19, {frame(5, 1, {}), frame(6, 1, {})});
    struct Case {
        std::uint16_t frames;
        std::uint8_t frm;
    };
    for (const Case c : {Case{60, 49}, Case{60, 50}, Case{2, 200}, Case{300, 255}}) {
        SCOPED_TRACE(testing::Message() << "Fcnt " << c.frames << ", _Frm " << int(c.frm));
        set_act(19);
        Fcnt[19] = c.frames;
        _Frm = c.frm;
        Rpt_cnt = 1;
        tick();
        // A frame count above 50 counts as 50; a frame past the table ends
        // the act.
        EXPECT_EQ(act_no, 0);
        EXPECT_EQ(_Frm, 0);
        Fcnt[19] = 2;
    }
}

TEST_F(PlayerLimits, ARecordLargerThanActIsNotDrawn) {
    Buf2nd[kFramePrefix] = 255;
    Buf2nd[kFramePrefix + 1] = 255;
    EXPECT_EQ(tick().pixels, 0);
    EXPECT_EQ(ax, 63); // the tick went on as usual
    EXPECT_EQ(ay, 76);
    EXPECT_EQ(Rpt_cnt, 4);
}

} // namespace
