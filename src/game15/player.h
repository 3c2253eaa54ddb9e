// The act player: one current act, copied from the block into Buf2nd when
// it starts, played one tick per Do_act; after an act's last frame it falls
// back to act 0, the idle act.
#pragma once

#include <cstdint>

namespace game15 {

constexpr int kActImageBytes = 20010;

extern std::uint8_t act_no;   // the current act
extern std::uint8_t _Frm;     // the current frame within it
extern std::uint32_t Bptr;    // offset of the current frame's block in Buf2nd
extern std::uint8_t Rpt_cnt;  // 1 + ticks of the current frame already played
extern std::uint8_t _Rpt;     // repeat count of the frame played in the last tick
extern std::int16_t ax;       // sprite x: the image's left column
extern std::int16_t ay;       // sprite y: the image's top row
extern std::uint8_t _act[kActImageBytes]; // the image record being drawn

void set_act(int actNo);
int Pp(int _val, int _max);
void Do_act();

} // namespace game15
