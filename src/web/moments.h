// Moments of a run in the page (page/moments.js): a link that opens at a
// tick, the timeline, and the run saved as a GIF.
//
// Going to a tick is a replay: the run starts again from tick 0 with the
// timeline's keys and catches up to the tick at full speed (PageRun::
// catch_up_to), then waits there, paused. The machine alone cannot be put
// back to a tick: the program's place in its loop lives on the stack.
//
// The timeline is one list of key events: the keys the run was given (a
// played script) and the ones played live, as the run's key log has them,
// with the script's events still to come. A seek keeps it whole, so that
// playing on replays the same future; the first live key after a seek drops
// that future and starts a new branch, as an editor's undo does. A run
// started otherwise (Run again, new data, Play keys) starts a new timeline.
//
// The GIF is made by a second instance of the module (in a Worker: the
// program's state is one set of globals per instance), headless on the
// virtual clock with the recorder of --record, so that it is, byte for
// byte, what `i3demo --headless --keys KEYS --max-ticks T --record` writes.
#pragma once

#include "input/key_script.h"
#include "web/page_run.h"

#include <vector>

namespace web {

// The script a run that starts now is given: the timeline after a seek,
// otherwise `script` (the run's own), which then starts a new timeline.
std::vector<input::KeyEvent> moments_script(std::vector<input::KeyEvent> script);

// A run was made with moments_script's script: a seek or a link makes it
// catch up to its tick.
void moments_run_made(PageRun& run);

} // namespace web
