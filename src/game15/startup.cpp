/*
 * Puts the machine into the game state, takes it back out, and ends the program from either side,
 * with game_started telling the failure exits whether there is a state to undo.
 */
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

// Undoes into_game in reverse: the timer vector, set last, is reset first.
void quit_game() {
    game_started = false;
    RESET_TIME();
    RESET_KEY();
    close_256();
    xms_free_ext(XMS_xp);
}

namespace {
[[noreturn]] void end_program(const char* message, int status, const char* unopened) {
    if (game_started) quit_game();
    pc::printf("%s", message);
    if (unopened) pc::report_unopened(unopened);
    pc::exit(status);
}
} // namespace

void fail_after_start(const char* message, int status) {
    end_program(message, status, nullptr);
}

void fail_to_open(const char* file, const char* message, int status) {
    end_program(message, status, file);
}

} // namespace game15
