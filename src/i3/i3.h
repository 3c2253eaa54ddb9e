// The demo program: start-up, the frame loop with its key bindings, and the
// ending sequence. It keeps no state of its own; everything it does goes
// through the game library.
#pragma once

namespace i3 {

// The program's entry. It reads no command line and returns no status.
void main();

// The key bindings, read once per pass before the act player runs.
void Do_key();
// Starts act Act_no when key Key_no is down and the idle act plays.
void Act_Key(int Key_no, int Act_no);
// The ending: act 6 from (138, 60), then one key from the console.
void end_act();

} // namespace i3
