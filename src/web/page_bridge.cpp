#include "web/page_bridge.h"

#include <emscripten.h>

// clang-format off
// The hooks: Module.onFrame(ptr, x, y, w, h), onConsole(text), onDiagnostic(text),
// onWake(), onRunStarted(), onRunEnded(status, ticks), onCaughtUp(ticks),
// onCatchUpProgress(ticks, target).
EM_JS(void, i3_page_frame, (const std::uint8_t* rgba, int x, int y, int w, int h), {
    if (Module.onFrame) Module.onFrame(rgba, x, y, w, h);
});
EM_JS(void, i3_page_text, (int which, const char* text, int n), {
    let s = "";
    for (let i = 0; i < n; ++i) s += String.fromCharCode(HEAPU8[text + i]);
    const hook = which ? Module.onDiagnostic : Module.onConsole;
    if (hook) hook(s);
});
EM_JS(void, i3_page_wake, (), {
    if (Module.onWake) Module.onWake();
});
EM_JS(void, i3_page_run_started, (), {
    if (Module.onRunStarted) Module.onRunStarted();
});
EM_JS(void, i3_page_run_ended, (int status, double ticks), {
    if (Module.onRunEnded) Module.onRunEnded(status, ticks);
});
// A promise that the page's next restart resolves.
EM_ASYNC_JS(void, i3_page_wait_restart, (), {
    await new Promise(resolve => { Module.i3WakeRestart = resolve; });
});
// The page's sleep (Module.sleep, which also wakes while a touch holds the
// browser's timers back), or a plain timer without one.
EM_ASYNC_JS(void, i3_page_sleep, (int ms), {
    await (Module.sleep ? Module.sleep(ms) : new Promise(resolve => setTimeout(resolve, ms)));
});
EM_JS(void, i3_wake_sleep, (), {
    if (Module.wakeSleep) Module.wakeSleep();
});
EM_JS(void, i3_wake_restart_wait, (), {
    const wake = Module.i3WakeRestart;
    Module.i3WakeRestart = null;
    if (wake) wake();
});
EM_JS(void, i3_page_caught_up, (double ticks), {
    if (Module.onCaughtUp) Module.onCaughtUp(ticks);
});
EM_JS(void, i3_page_catch_up_progress, (double ticks, double target), {
    if (Module.onCatchUpProgress) Module.onCatchUpProgress(ticks, target);
});
// clang-format on

namespace web {

void page_frame(const std::uint8_t* rgba, int x, int y, int w, int h) {
    i3_page_frame(rgba, x, y, w, h);
}
void page_console(const char* text, std::size_t n) {
    i3_page_text(0, text, static_cast<int>(n));
}
void page_diagnostic(const char* text, std::size_t n) {
    i3_page_text(1, text, static_cast<int>(n));
}
void page_wake() {
    i3_page_wake();
}
void page_run_started() {
    i3_page_run_started();
}
void page_run_ended(int status, double ticks) {
    i3_page_run_ended(status, ticks);
}
void page_wait_restart() {
    i3_page_wait_restart();
}
void wake_restart_wait() {
    i3_wake_restart_wait();
}
double page_now_ms() {
    return emscripten_get_now();
}
void page_sleep(int ms) {
    i3_page_sleep(ms);
}
void wake_sleep() {
    i3_wake_sleep();
}
void page_caught_up(double ticks) {
    i3_page_caught_up(ticks);
}
void page_catch_up_progress(double ticks, double target) {
    i3_page_catch_up_progress(ticks, target);
}

} // namespace web
