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
// Where the sprite stands when the program starts.
constexpr std::int16_t kStartX = 250;
constexpr std::int16_t kStartY = 50;
extern std::uint8_t _act[kActImageBytes]; // the image record being drawn

// Starts act actNo at its first frame: Bptr 0, _Frm 0, act_no, then one
// move of the act's stored length from the block into Buf2nd. Rpt_cnt,
// _Rpt, ax and ay are left alone. An act number outside 0-19 changes
// nothing; an act never loaded (Fcnt 0) becomes current without a move,
// and plays nothing. The move never carries more than Buf2nd's 64000 bytes.
void set_act(int actNo);

// The frame after _val in an act of _max frames; after the last frame it
// starts act 0 and returns 0.
int Pp(int _val, int _max);

// Plays one tick of the current act: copies the frame's image record into
// _act, moves the sprite by the tick's delta pair (x kept at 0 or more, y
// unbounded), draws it into ScrBuf, and at the end of the frame's last tick
// goes on to the next frame, or to act 0 after the act's last frame.
// Does nothing while the current act has no frames. The player stays
// inside its buffers whatever the tables and Buf2nd hold: the copy into
// _act is cut to what Buf2nd and _act hold, a delta pair or repeat count
// past Buf2nd's end reads 0, a frame count above 50 counts as 50 (so a
// frame index of 50 or more is the act's last frame, with a block size of
// 0), and a record that claims more pixels than _act holds is not drawn.
void Do_act();

// The delta pair (dx, dy) that the next Do_act moves the sprite by: the
// one of the current frame's block that its ticks already played pick.
// Reading it changes nothing; a pair past Buf2nd's end (or before the
// program is loaded) reads 0, 0, as the player reads it.
struct ActStep {
    std::int8_t dx, dy;
};
ActStep next_step();

} // namespace game15
