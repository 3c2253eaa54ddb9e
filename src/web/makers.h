// What the page's makers' controls (page/makers.js) hand the program: a key
// script to play in the next run, and the log of every run's key events
// (Save keys), kept in memory as --save-keys writes it.
#pragma once

#include "input/key_script.h"
#include "input/key_feed.h"

#include <vector>

namespace web {

// The script set for the next run (by makers_set_script), taken once: the
// runs after it start with live keys only.
std::vector<input::KeyEvent> take_next_script();

// A fresh log for a run that starts now; it stays readable until the next.
input::KeyLog& new_run_log();
// The current run's log (the last run's, once it ended).
const input::KeyLog& run_log();

} // namespace web
