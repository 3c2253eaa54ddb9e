#include "game15/startup.h"

#include "game15/gamexms.h"
#include "game15/keyboard.h"
#include "game15/screen.h"
#include "game15/timer.h"
#include "game15/xms.h"
#include "pc/dos.h"

namespace game15 {

void into_game(int mem_size) {
    game_xms(mem_size);
    xms_ptr = kActAreaStart;
    init_256();
    SET_KEY();
    SET_TIME();
    game_started = true;
}

void quit_game() {
    game_started = false;
    RESET_TIME();
    RESET_KEY();
    close_256();
    xms_free_ext(XMS_xp);
}

void fail_after_start(const char* message, int status) {
    if (game_started) quit_game();
    pc::printf("%s", message);
    pc::exit(status);
}

} // namespace game15
