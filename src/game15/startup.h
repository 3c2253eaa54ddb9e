// Game start-up and shutdown: into_game puts the machine into the game
// state (the block, mode 13h, both handlers), quit_game takes it back out.
// Once into_game has returned, every end of the program runs quit_game
// first.
#pragma once

namespace game15 {

// True from the return of into_game to the start of quit_game: the loaders'
// failure paths run quit_game first while it is set.
extern bool game_started;

void into_game(int mem_size);
void quit_game();

// Ends the program after a start-up failure: quit_game first when the game
// state is started, then the message on the console, then exit(status).
[[noreturn]] void fail_after_start(const char* message, int status);
// The same for a data file that pc::fopen could not open, with the user's
// line "FILE: cannot be opened (REASON)" on the diagnostics after the
// message.
[[noreturn]] void fail_to_open(const char* file, const char* message, int status);

} // namespace game15
