// The window front end, the executable's side of it: the machine runs in
// real time against the host's steady clock, shows its picture in the
// window module's window (module.h) and takes its keys from the host's
// keyboard and gamepads there.
//
// Every wait of the program (the halt of a polling loop, delay(), getch())
// sleeps in the module's event wait until the next due event of the
// machine or of the live keys (a key script's event, a held-back release),
// or until host input comes; nothing spins. The wait is the shared
// real-time wait of the window and the page (run/pacing.h).
// At each wait the window shows the picture again if video memory or the
// DAC has changed since it last did: the program writes video memory only
// in its present step, a whole copy between two waits, so a frame is never
// shown half old and half new, and the picture is sent at most once per
// present.
//
// Keys: every key of a PC keyboard goes to the emulated keyboard by its
// SDL scancode (sdl_keys.h), through the key map (--map; by default
// the grey Up and Down arrows play keypad 7 and 5); when the window loses
// the keyboard every key that is down goes up. F12 writes a PNG of the
// screen into the screenshot folder (screenshot.h) and says what became of
// it in the title for two seconds ("i3demo - saved
// ~/Pictures/i3demo/i3demo-...png", or "i3demo - screenshot not saved:
// WHY") and on standard error; the module answers Alt+Enter (fullscreen)
// itself. Every key going up reaches the emulated keyboard if the key is
// down there (Enter pressed before Alt).
//
// Gamepads: their controls play PC keys as live_keys.h's table says. Keys
// and controls take the one live-input path of every front end
// (host::LiveKeys): a change reaches the emulated keyboard at the next tick
// boundary, and a button let go before its tick has come is held for it.
//
// While the program waits for a key in getch (its ending), the title says
// "i3demo - press a key".
//
// The window opens at the size, place and fullscreen it was last closed at
// (window_state.h), unless an option or the settings give the scale or
// fullscreen; when it goes, what it is then is kept for the next run.
//
// Closing the window ends the run at the next wait (StopReason::WindowClosed).
#pragma once

#include "headless/options.h"
#include "input/key_feed.h"
#include "input/live_keys.h"
#include "pc/machine.h"
#include "run/pacing.h"
#include "run/real_time_clock.h"
#include "window/module.h"
#include "window/unavailable.h"
#include "window/window_state.h"
#include "window/xdg.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

class Window : public pc::RealTimeHost, private HostEvents {
  public:
    // Opens the window (black) through the module's calls, where the last
    // run's window was unless `opts` says otherwise; what the window
    // keeps and where F12 saves are found by `xdg`. Throws
    // WindowUnavailable.
    Window(const i3_window_module& module, const Options& opts,
           const XdgEnvironment& xdg = xdg_here());
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // From now on `m` runs in real time in this window, its keys from
    // `keys` (and the host's keyboard and gamepads); the clock starts at
    // cycle 0 here.
    void attach(pc::Machine& m, KeyFeed& keys);
    // After the run: shows what the screen holds at the end (black in text
    // mode).
    void show_final();
    // Shows `text` in a message box titled "i3demo: start-up failure" and
    // returns when the user has closed it. False (and SDL's reason in
    // `why`) when no box could be shown.
    bool show_failure(const std::string& text, std::string& why);

    bool wait_until(pc::Cycles due) override;

  private:
    bool take_events() override;
    bool wait_events(pc::Cycles until) override;
    // Handles one host event; true when the machine has something new to
    // look at (a request to stop; the keys report theirs themselves).
    bool handle(const i3_window_event& e);
    void show_if_changed();
    void screenshot();
    // Shows the title as it now is; how long the notice in it has left.
    std::optional<std::chrono::steady_clock::duration> update_title();
    // Keeps the window's size, place and fullscreen for the next run.
    void keep_state();

    static constexpr std::chrono::seconds kNoticeTime{2};

    const i3_window_module& module_;
    i3_window* window_ = nullptr; // the module's, closed with it
    RealTimeClock clock_;
    const KeyMap map_;
    pc::Machine* machine_ = nullptr;
    std::optional<LiveKeys> live_;
    std::optional<std::uint64_t> shown_generation_;
    std::array<std::uint8_t, pc::Vga::kRgbBytes> rgb_{};
    const XdgEnvironment xdg_;
    const std::filesystem::path screenshot_dir_;
    std::string title_ = "i3demo";
    std::optional<std::string> notice_;
    std::chrono::steady_clock::time_point notice_until_;
};

// The module's configuration for `opts`, opening where `last` was (the
// last run's window) unless `opts` gives the scale or fullscreen.
i3_window_config window_config(const Options& opts, const std::optional<WindowState>& last);

} // namespace host
