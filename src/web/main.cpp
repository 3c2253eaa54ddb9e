// The browser page's program: runs the demo on the data the page put into
// /data, again each time the page asks, and answers the page's calls.
//
// The page (page/core.js) calls the exports below as Module._name(...)
// (never through ccall: main is asleep in a wait most of the time). They
// never throw. `ticks` and `frame_crc` are the page's contract with its
// tests: the timer ticks delivered so far and the CRC-32 of the 64 000
// bytes at A000:0000 (the trace's crc=), both unsigned 32-bit numbers,
// returned as doubles so that JavaScript sees them unsigned.
#include "input/live_keys.h"
#include "pc/keytable.h"
#include "pc/vga.h"
#include "record/crc32.h"
#include "web/browser_keys.h"
#include "web/makers.h"
#include "web/moments.h"
#include "web/page_bridge.h"
#include "web/page_clock.h"
#include "web/page_run.h"

#include <emscripten.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr const char* kDataDir = "/data";

web::PageClock& page_clock() {
    static web::PageClock clock(web::page_now_ms);
    return clock;
}

std::unique_ptr<web::PageRun> g_run;
bool g_restart = false;
web::PagePads g_pads;
bool g_pads_in_use = false; // the page polls gamepads (a pad was seen)

// The page writes a key's name or browser code here, NUL-terminated.
std::array<char, 64> g_text{};

std::string_view text() {
    return {g_text.data(), strnlen(g_text.data(), g_text.size() - 1)};
}

// The live keys of the run going on, or nullptr.
input::LiveKeys* live() {
    return g_run ? g_run->live() : nullptr;
}

} // namespace

web::PageRun* web::current_run() {
    return g_run.get();
}

extern "C" {

EMSCRIPTEN_KEEPALIVE double ticks() {
    return g_run ? static_cast<double>(static_cast<std::uint32_t>(g_run->machine().timer().ticks()))
                 : 0;
}

EMSCRIPTEN_KEEPALIVE double frame_crc() {
    static const std::array<std::uint8_t, pc::Vga::kScreenBytes> blank{};
    const std::uint8_t* video =
        g_run ? g_run->machine().memory().at(pc::kVideoSeg * 16u, blank.size()) : blank.data();
    return record::crc32(0, video, blank.size());
}

// The 64-byte buffer for web_key and web_button's argument.
EMSCRIPTEN_KEEPALIVE char* web_text() {
    return g_text.data();
}

// A host key by its KeyboardEvent.code (in web_text), through the live key
// map (its default: up = kp7, down = kp5). Returns 1 when the code is a key
// of the PC keyboard.
EMSCRIPTEN_KEEPALIVE int web_key(int down) {
    const pc::KeyDef* host_key = web::key_by_browser_code(text());
    if (!host_key) return 0;
    if (input::LiveKeys* l = live()) l->host_key(*host_key, down != 0);
    return 1;
}

// Whether the code in web_text is a key of the PC keyboard (for a browser
// repeat, which is not passed on).
EMSCRIPTEN_KEEPALIVE int web_key_known() {
    return web::key_by_browser_code(text()) ? 1 : 0;
}

// An on-screen button playing the PC key named in web_text (kp4, esc, ...).
EMSCRIPTEN_KEEPALIVE int web_button(int down) {
    const pc::KeyDef* key = pc::key_by_name(text());
    if (!key) return 0;
    if (input::LiveKeys* l = live()) l->screen_key(*key, down != 0);
    return 1;
}

// The gamepads, at each poll (web::PagePads): web_pads_begin(), then for
// every connected pad (by its index) each button as the browser reports it
// (pressed 0 or 1, and its value) and each axis's raw value, then
// web_pads_end().
EMSCRIPTEN_KEEPALIVE void web_pads_begin() {
    g_pads.begin();
}
EMSCRIPTEN_KEEPALIVE void web_pad_button(int pad, int button, int pressed, double value) {
    if (input::LiveKeys* l = live()) g_pads.button(*l, pad, button, pressed != 0, value);
}
EMSCRIPTEN_KEEPALIVE void web_pad_axis(int pad, int axis, double value) {
    if (input::LiveKeys* l = live()) g_pads.axis(*l, pad, axis, value);
}
EMSCRIPTEN_KEEPALIVE void web_pads_end() {
    if (input::LiveKeys* l = live()) g_pads.end(*l);
}
// 1 once the page polls gamepads (a pad was connected), 0 when it stops:
// while paused, the run then wakes to poll them.
EMSCRIPTEN_KEEPALIVE void web_pads_in_use(int on) {
    g_pads_in_use = on != 0;
    if (g_run) g_run->set_pads_in_use(g_pads_in_use);
    web::wake_sleep();
}

// Every key that is down goes up (the page lost the focus or was hidden).
EMSCRIPTEN_KEEPALIVE void web_release_all() {
    if (input::LiveKeys* l = live()) l->release_all();
}

// 1 while a run is going.
EMSCRIPTEN_KEEPALIVE int web_running() {
    return g_run && g_run->running() ? 1 : 0;
}

// 1 while the program waits for a key in getch (the ending's last wait).
EMSCRIPTEN_KEEPALIVE int web_waiting_for_key() {
    return g_run && g_run->running() && g_run->machine().waiting_for_key() ? 1 : 0;
}

// Ends the current run, if any, and starts a new one on what /data holds.
EMSCRIPTEN_KEEPALIVE void web_restart() {
    g_restart = true;
    if (g_run && g_run->running()) g_run->stop();
    web::wake_sleep();
    web::wake_restart_wait();
}

EMSCRIPTEN_KEEPALIVE void web_set_paused(int on) {
    page_clock().set_paused(on != 0);
    web::wake_sleep(); // the wait sleeps again for the clock's new pace
}
EMSCRIPTEN_KEEPALIVE int web_paused() {
    return page_clock().paused() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void web_set_speed(double factor) {
    page_clock().set_speed(factor);
}
EMSCRIPTEN_KEEPALIVE double web_speed() {
    return page_clock().speed();
}

} // extern "C"

// The page calls main once its data is in /data.
int main() {
    page_clock();
    for (;;) {
        g_restart = false;
        g_run.reset();
        g_run = std::make_unique<web::PageRun>(page_clock(), kDataDir,
                                               web::moments_script(web::take_next_script()),
                                               &web::new_run_log());
        g_run->set_pads_in_use(g_pads_in_use);
        web::moments_run_made(*g_run);
        web::page_run_started();
        const record::RunOutcome outcome = g_run->run();
        if (!g_restart) web::page_run_ended(outcome.status, static_cast<double>(outcome.ticks));
        while (!g_restart)
            web::page_wait_restart();
    }
}
