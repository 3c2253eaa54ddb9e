// Program loading gives every global of the library its start value, so
// that each run (and each test) starts from a freshly loaded program.
#include "support/fixture.h"

#include <cstring>

namespace {

using namespace game15;

class LoadProgram : public test::MachineTest {};

// Every global is first given a value other than its start value, so a variable that
// load_program() forgets fails its check below.
TEST_F(LoadProgram, EveryGlobalGetsItsStartValue) {
    // Dirty everything.
    std::memset(ScrBuf, 9, kScreenBytes);
    std::memset(Buf2nd, 9, kBuf2ndBytes);
    xms_function = 0x12345678;
    xms_error = 0xA7;
    XMS_xp = 3;
    xms_ptr = 123456;
    std::memset(_Size, 9, sizeof _Size);
    std::memset(Fcnt, 9, sizeof Fcnt);
    std::memset(act_IDX, 9, sizeof act_IDX);
    act_no = 4;
    _Frm = 7;
    Bptr = 99;
    Rpt_cnt = 8;
    _Rpt = 6;
    ax = -5;
    ay = 300;
    std::memset(_act, 9, sizeof _act);
    Scr = 0;
    std::memset(&PCX, 9, sizeof PCX);
    std::memset(&p256, 9, sizeof p256);
    for (volatile std::uint8_t& k : _KEY) k = 1;
    key = 0x4D;
    OLD_KEY = 0x11112222;
    Timer_OK = 1;
    Timer_cnt = 3;
    OLD_TIMER = 0x33334444;
    game_started = true;

    load_program();

    // Compares raw bytes, so one helper serves the buffers, the arrays and whole structs such as
    // PCX and p256.
    auto all = [](const void* p, std::size_t n, std::uint8_t v) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i)
            if (b[i] != v) return false;
        return true;
    };
    EXPECT_TRUE(all(ScrBuf, kScreenBytes, 0));
    EXPECT_TRUE(all(Buf2nd, kBuf2ndBytes, 0));
    // Besides being cleared, each buffer must still lie at its far address, so that host pointer
    // and far pointer name the same memory.
    EXPECT_EQ(pc::host_to_far(ScrBuf, kScreenBytes), ScrBuf_far);
    EXPECT_EQ(pc::host_to_far(Buf2nd, kBuf2ndBytes), Buf2nd_far);
    // The start value here is the code address of null_func, not zero.
    EXPECT_EQ(xms_function, m().code_address(null_func, pc::kProgramCodeSeg));
    EXPECT_EQ(xms_error, 0);
    EXPECT_EQ(XMS_xp, 0);
    EXPECT_EQ(xms_ptr, 0u);
    EXPECT_TRUE(all(_Size, sizeof _Size, 0));
    EXPECT_TRUE(all(Fcnt, sizeof Fcnt, 0));
    EXPECT_TRUE(all(act_IDX, sizeof act_IDX, 0));
    EXPECT_EQ(act_no, 0);
    EXPECT_EQ(_Frm, 0);
    EXPECT_EQ(Bptr, 0u);
    // Rpt_cnt, ax and ay start at 1, 250 and 50, so clearing all globals to zero would not be
    // enough.
    EXPECT_EQ(Rpt_cnt, 1);
    EXPECT_EQ(_Rpt, 0);
    EXPECT_EQ(ax, 250);
    EXPECT_EQ(ay, 50);
    EXPECT_TRUE(all(_act, sizeof _act, 0));
    // A000:0000 is where VGA graphics memory begins. The test set Scr to 0 above, so the load must
    // restore this address.
    EXPECT_EQ(Scr, pc::make_far(0xA000, 0));
    EXPECT_TRUE(all(&PCX, sizeof PCX, 0));
    EXPECT_TRUE(all(&p256, sizeof p256, 0));
    for (int k = 0; k < 128; ++k) EXPECT_EQ(_KEY[k], 0) << k;
    EXPECT_EQ(key, 0);
    EXPECT_EQ(OLD_KEY, 0u);
    EXPECT_EQ(Timer_OK, 0);
    EXPECT_EQ(Timer_cnt, 0);
    EXPECT_EQ(OLD_TIMER, 0u);
    EXPECT_FALSE(game_started);
}

} // namespace
