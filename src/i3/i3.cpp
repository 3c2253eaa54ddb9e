#include "i3/i3.h"

#include "game15/game15.h"
#include "pc/dos.h"

namespace i3 {

using namespace game15;

namespace {

// The present step: the whole composed frame to video memory.
void present() { pc::_fmemcpy(Scr, ScrBuf_far, kScreenBytes); }

// The restore step: page 0 back over ScrBuf, which erases the sprite.
void restore() { xms_move(kScreenBytes, XMS_xp, 0, 0, ScrBuf_far); }

} // namespace

void Act_Key(int Key_no, int Act_no) {
    if (_KEY[Key_no & 0x7F] == 1 && act_no == 0) set_act(Act_no);
}

void Do_key() {
    Act_Key(0x47, 1);
    Act_Key(0x4B, 2);
    Act_Key(0x4C, 4);
    if (_KEY[0x4D] == 1) ax = static_cast<std::int16_t>(ax + 10);
    // Runs on every pass: an act's own dx may have taken ax past 250.
    if (ax > 250) ax = 250;
    // Keypad 7 held while the jump reaches frame 4 chains into act 3.
    if (act_no == 1 && _Frm == 4 && _KEY[0x47] == 1) set_act(3);
}

void end_act() {
    set_act(6);
    ax = 138;
    ay = 60;
    do {
        Do_act();
        if (_Frm < 7) ax = static_cast<std::int16_t>(ax - 1);
        present();
        // The tick flag comes up during the pause, so the Dly_time after it
        // returns at once: this tick lasts about 200 ms.
        if (_Frm == 1) pc::delay(200);
        Dly_time();
        restore();
    } while (act_no != 0);
    pc::getch();
}

void main() {
    into_game(500);
    pcx2xms("back.pcx", 0);
    set_plt();
    act2xms("z0.act", 0);
    act2xms("z1.act", 1);
    act2xms("z2.act", 2);
    act2xms("z3.act", 3);
    act2xms("z4.act", 4);
    act2xms("zz.act", 5);
    act2xms("z5.act", 6);
    set_act(5);

    do {
        Do_key();
        Do_act();
        present();
        Dly_time();
        restore();
        // Escape counts only when it is down at the end of a pass.
    } while (_KEY[0x01] == 0);

    set_act(6);
    end_act();
    quit_game();
}

} // namespace i3
