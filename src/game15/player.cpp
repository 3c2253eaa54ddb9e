#include "game15/player.h"

#include "game15/act.h"
#include "game15/buffers.h"
#include "game15/gamexms.h"
#include "game15/image.h"
#include "game15/xms.h"

#include <cstring>

namespace game15 {

namespace {

// A byte of the current act's data in Buf2nd; 0 past its end (and before
// the program is loaded, when there is no Buf2nd yet).
std::uint8_t act_byte(std::uint32_t offset) {
    return Buf2nd && offset < kBuf2ndBytes ? Buf2nd[offset] : 0;
}

// The delta pair of tick k of the current frame: the signed bytes 1 + 2k
// and 2 + 2k of its block, after the repeat count.
ActStep step_of_tick(std::uint32_t k) {
    return {static_cast<std::int8_t>(act_byte(Bptr + 1 + 2 * k)),
            static_cast<std::int8_t>(act_byte(Bptr + 2 + 2 * k))};
}

// The size of the current frame's block; 0 for a frame index past the table.
std::uint32_t frame_size() {
    return _Frm < kMaxFrames ? _Size[act_no][_Frm] : 0;
}

} // namespace

void set_act(int actNo) {
    if (actNo < 0 || actNo >= kMaxActs) return;
    Bptr = 0;
    _Frm = 0;
    act_no = static_cast<std::uint8_t>(actNo);
    // Rpt_cnt is left as it is: an act started part-way through a frame of
    // the act before it begins its first frame at a later delta pair.
    if (Fcnt[actNo] == 0) return; // never loaded: nothing in the block
    std::uint32_t length = act_IDX[actNo].siz;
    if (length > kBuf2ndBytes) length = kBuf2ndBytes;
    xms_move(static_cast<std::int32_t>(length), XMS_xp, act_IDX[actNo].lct, 0, Buf2nd_far);
}

int Pp(int _val, int _max) {
    if (_val + 1 < _max) return _val + 1;
    set_act(0);
    return 0;
}

void Do_act() {
    if (act_no >= kMaxActs || Fcnt[act_no] == 0) return;

    // The frame's image record: its block from byte 61 to the end, as much
    // of it as Buf2nd holds and _act can take.
    const std::uint32_t size = frame_size();
    std::uint32_t n = size > kFramePrefix ? size - kFramePrefix : 0;
    if (n > sizeof _act) n = sizeof _act;
    const std::uint32_t from =
        Bptr < kBuf2ndBytes - kFramePrefix ? Bptr + kFramePrefix : kBuf2ndBytes;
    if (n > kBuf2ndBytes - from) n = kBuf2ndBytes - from;
    std::memcpy(_act, Buf2nd + from, n);

    // Rpt_cnt - 1 is the number of this frame's ticks already played: it
    // picks the tick's delta pair.
    Rpt_cnt -= 1;
    const ActStep step = step_of_tick(Rpt_cnt);

    // x is tested against 1, so that 0 stays 0 and every negative x becomes
    // 0; nothing bounds x on the right.
    ax = static_cast<std::int16_t>(ax + step.dx);
    if (ax < 1) ax = 0;

    // Nothing bounds y.
    ay = static_cast<std::int16_t>(ay + step.dy);

    // A record that claims more pixels than _act holds is not drawn.
    if (10u + static_cast<std::uint32_t>(_act[0]) * _act[1] <= sizeof _act) put_img(ax, ay, _act);

    // The frame's repeat count, the first byte of its block, against the
    // ticks played with this one.
    _Rpt = act_byte(Bptr);
    Rpt_cnt += 1;

    // The frame's last tick: on to the next block and frame. After the
    // act's last frame Pp starts act 0 and returns 0.
    if (_Rpt <= Rpt_cnt) {
        Bptr += size;
        Rpt_cnt = 0;
        const int frames = Fcnt[act_no] < kMaxFrames ? Fcnt[act_no] : kMaxFrames;
        _Frm = static_cast<std::uint8_t>(Pp(_Frm, frames));
    }

    // Rpt_cnt is again 1 + the ticks of the current frame played: 1 when
    // the next tick starts a frame.
    Rpt_cnt += 1;
}

ActStep next_step() {
    // The pair Do_act will pick: Rpt_cnt - 1, counted in 8 bits as it does.
    return step_of_tick(static_cast<std::uint8_t>(Rpt_cnt - 1));
}

} // namespace game15
