// The window front end, the executable's side of it: the machine runs in
// real time against the host's steady clock, shows its picture in the
// window module's window (module.h) and takes its keys from the host's
// keyboard and gamepads there.
//
// The window is a host of the run (run/host.h): the one driver
// (run/host_run.h) runs the machine's waits in the module's event wait,
// until the next due event of the machine or of the live keys (a key
// script's event, a held-back release), or until host input comes; nothing
// spins. At each wait the driver has the window show the picture again if
// video memory or the DAC has changed since it last did, so the picture is
// sent at most once per present.
//
// Keys: every key of a PC keyboard goes to the emulated keyboard by its
// SDL scancode (sdl_keys.h), through the key map (--map; by default
// the grey Up and Down arrows play keypad 7 and 5); when the window loses
// the keyboard every key that is down goes up. F12 writes a PNG of the
// screen into the screenshot folder (screenshot.h) and says what became of
// it in the title for two seconds ("i3demo - saved
// ~/Pictures/i3demo/i3demo-...png", or "i3demo - screenshot not saved:
// WHY") and on standard error, and, in fullscreen, where no title shows,
// with a frame round the picture for as long (green: saved; red: not;
// notice_frame.h); the module answers Alt+Enter (fullscreen)
// itself. Every key going up reaches the emulated keyboard if the key is
// down there (Enter pressed before Alt).
//
// Gamepads: their controls play PC keys as live_keys.h's table says. Keys
// and controls take the one live-input path of every front end
// (host::LiveKeys, the driver's): a change reaches the emulated keyboard at the next tick
// boundary, and a button let go before its tick has come is held for it.
//
// While the program waits for a key in getch (its ending), the title says
// "i3demo - press a key".
//
// The window opens at the size, place and fullscreen it was last closed at
// (window_state.h), unless an option or the settings give the scale or
// fullscreen; when it goes, what it is then is kept for the next run.
//
// Closing the window ends the run at the next wait (StopReason::HostClosed).
#pragma once

#include "window/window_options.h"
#include "input/live_keys.h"
#include "pc/machine.h"
#include "run/host.h"
#include "run/host_run.h"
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

class Window final : public Host {
  public:
    // Opens the window (black) through the module's calls, where the last
    // run's window was unless `opts` says otherwise; what the window
    // keeps and where F12 saves are found by `xdg`. Throws
    // WindowUnavailable.
    Window(const i3_window_module& module, const WindowOptions& opts,
           const XdgEnvironment& xdg = xdg_here());
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The key map its keys are played through (--map).
    const KeyMap& key_map() const { return map_; }
    // Shows `text` in a message box titled "i3demo: start-up failure" and
    // returns when the user has closed it. False (and SDL's reason in
    // `why`) when no box could be shown.
    bool show_failure(const std::string& text, std::string& why);

    std::chrono::nanoseconds time() override;
    void take_events(HostRun& run) override;
    void wait_events(HostRun& run, std::chrono::nanoseconds left) override;
    void show(pc::Machine& m) override;

  private:
    void handle(HostRun& run, const i3_window_event& e);
    void screenshot(pc::Machine& m);
    // Shows the title as it now is; how long the notice in it has left.
    std::optional<std::chrono::steady_clock::duration> update_title(pc::Machine& m);
    // Keeps the window's size, place and fullscreen for the next run.
    void keep_state();

    static constexpr std::chrono::seconds kNoticeTime{2};

    const i3_window_module& module_;
    i3_window* window_ = nullptr; // the module's, closed with it
    const KeyMap map_;
    std::array<std::uint8_t, pc::Vga::kRgbBytes> rgb_{};
    const XdgEnvironment xdg_;
    const std::filesystem::path screenshot_dir_;
    std::string title_ = "i3demo";
    std::optional<std::string> notice_;
    // In fullscreen, while the notice lasts: the frame on the picture, and
    // whether the screenshot was saved (notice_frame.h).
    std::optional<bool> notice_frame_;
    std::chrono::steady_clock::time_point notice_until_;
};

// The module's configuration for `opts`, opening where `last` was (the
// last run's window) unless `opts` gives the scale or fullscreen.
i3_window_config window_config(const WindowOptions& opts, const std::optional<WindowState>& last);

} // namespace host
