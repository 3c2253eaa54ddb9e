// Every global of the library, with its program-start value.
#include "game15/game15.h"

#include "pc/machine.h"

#include <cstring>

namespace game15 {

std::uint8_t* ScrBuf = nullptr;
std::uint8_t* Buf2nd = nullptr;

pc::FarPtr xms_function = 0;
std::uint16_t xms_error = 0;

std::uint16_t XMS_xp = 0;
std::uint32_t xms_ptr = 0;

std::uint16_t _Size[kMaxActs][kMaxFrames];
std::uint16_t Fcnt[kMaxActs];
index_type act_IDX[kMaxActs];

std::uint8_t act_no = 0;
std::uint8_t _Frm = 0;
std::uint32_t Bptr = 0;
// Do_act takes 1 off before it picks a delta pair, so 1 selects pair 0, bytes 1 and 2 of the
// block.
std::uint8_t Rpt_cnt = 1;
std::uint8_t _Rpt = 0;
std::int16_t ax = kStartX;
std::int16_t ay = kStartY;
std::uint8_t _act[kActImageBytes];

pc::FarPtr Scr = pc::make_far(pc::kVideoSeg, 0);

PCX_File PCX;
ExtendPalette p256;

// NEW_KEY writes this from the interrupt: byte 1Eh sets entry 30, 9Eh clears it.
volatile std::uint8_t _KEY[128];
std::uint8_t key = 0;
pc::FarPtr OLD_KEY = 0;

volatile std::uint8_t Timer_OK = 0;
volatile std::uint8_t Timer_cnt = 0;
pc::FarPtr OLD_TIMER = 0;

bool game_started = false;

// Sets the globals above again, so a later call starts afresh; one added there needs its reset
// here too. It must run before anything draws, since ScrBuf is null until then.
void load_program() {
    pc::Machine& m = pc::machine();
    ScrBuf = m.memory().at(pc::linear(ScrBuf_far), kScreenBytes);
    Buf2nd = m.memory().at(pc::linear(Buf2nd_far), kBuf2ndBytes);
    std::memset(ScrBuf, 0, kScreenBytes);
    std::memset(Buf2nd, 0, kBuf2ndBytes);

    xms_function = m.code_address(null_func, pc::kProgramCodeSeg);
    xms_error = 0;

    XMS_xp = 0;
    xms_ptr = 0;

    std::memset(_Size, 0, sizeof _Size);
    // A zero count marks an act as never loaded: set_act skips its move and Do_act returns at
    // once.
    std::memset(Fcnt, 0, sizeof Fcnt);
    std::memset(act_IDX, 0, sizeof act_IDX);

    act_no = 0;
    _Frm = 0;
    Bptr = 0;
    Rpt_cnt = 1;
    _Rpt = 0;
    ax = kStartX;
    ay = kStartY;
    std::memset(_act, 0, sizeof _act);

    Scr = pc::make_far(pc::kVideoSeg, 0);

    std::memset(&PCX, 0, sizeof PCX);
    std::memset(&p256, 0, sizeof p256);

    // memset takes no pointer to volatile, so the entries are cleared one by one.
    for (volatile std::uint8_t& k : _KEY) k = 0;
    key = 0;
    OLD_KEY = 0;

    Timer_OK = 0;
    Timer_cnt = 0;
    OLD_TIMER = 0;

    game_started = false;
}

} // namespace game15
