// The calls from the program's side to the page's script (page/core.js):
// each one calls a hook on the global Module object when the page set it.
// The only file of the web front end that holds JavaScript.
#pragma once

#include <cstddef>
#include <cstdint>

namespace web {

// A new picture: 320 x 200 RGBA pixels (256 000 bytes) at `rgba`, of which
// only the rectangle (x, y, w, h) differs from the last one.
void page_frame(const std::uint8_t* rgba, int x, int y, int w, int h);
// The program's console output (DOS bytes, one character each).
void page_console(const char* text, std::size_t n);
// A line the web host says about the run (not the program's).
void page_diagnostic(const char* text, std::size_t n);
// The machine woke in a wait: the page polls what it polls (gamepads).
void page_wake();
// A run began (ticks from 0).
void page_run_started();
// The program ended with `status` after `ticks` timer ticks.
void page_run_ended(int status, double ticks);
// Sleeps until wake_restart_wait() is called, yielding to the browser.
void page_wait_restart();
// Ends page_wait_restart's sleep (soon after; at once if none is going on).
void wake_restart_wait();
// The browser's clock in milliseconds (performance.now()).
double page_now_ms();
// Sleeps `ms` milliseconds, yielding to the browser (Module.sleep).
void page_sleep(int ms);
// Ends page_sleep's sleep now (a step, going on after a pause).
void wake_sleep();
// A run that was replayed up to a tick has reached it (ticks delivered).
void page_caught_up(double ticks);
// A run replayed up to `target` has delivered `ticks` so far.
void page_catch_up_progress(double ticks, double target);

} // namespace web
