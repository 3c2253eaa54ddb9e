// The window front end: the machine runs in real time against the host's
// steady clock, shows its picture in a window and takes its keys from the
// host's keyboard and gamepads.
//
// Every wait of the program (the halt of a polling loop, delay(), getch())
// sleeps in the window's event wait until the next due event of the machine
// or of the key script, or until host input comes; nothing spins. At each
// wait the window shows the picture again if video memory or the DAC has
// changed since it last did: the program writes video memory only in its
// present step, a whole copy between two waits, so a frame is never shown
// half old and half new, and the picture is sent at most once per present.
//
// Keys: every key of a PC keyboard goes to the emulated keyboard by its
// SDL scancode (pc::key_by_sdl), through the key map (--map; by default
// the grey Up and Down arrows play keypad 7 and 5); SDL's own key repeat
// is ignored, since the emulated keyboard repeats held keys itself; when
// the window loses the keyboard every key that is down goes up. Host
// hotkeys, which the program never sees: Alt+Enter toggles desktop
// fullscreen; F12 writes a PNG of the screen into the screenshot folder
// (screenshot.h) and says what became of it in the title for two seconds
// ("i3demo - saved ~/Pictures/i3demo/i3demo-...png", or "i3demo -
// screenshot not saved: WHY") and on standard error. A hotkey is its key going down;
// every key going up reaches the emulated keyboard if the key is down there
// (Enter pressed before Alt).
//
// Gamepads: SDL's game controllers, opened as they are plugged in and
// closed as they go; their controls play PC keys as live_keys.h's table
// says, through the same key feed as the keyboard (input/key_feed.h).
//
// While the program waits for a key in getch (its ending), the title says
// "i3demo - press a key".
//
// Closing the window ends the run at the next wait (StopReason::WindowClosed).
// When the window goes, its size, place and fullscreen are kept for the
// next run (window_state.h).
#pragma once

#include "headless/options.h"
#include "input/key_feed.h"
#include "pc/machine.h"
#include "run/real_time_clock.h"
#include "window/module.h"
#include "window/view.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_KeyboardEvent;
struct _SDL_GameController;

namespace host {

// SDL's game controllers, for as long as this lives: none when SDL cannot
// start its game controller subsystem. Their state is read at each wake of
// the window's wait (update()), and the wait lasts at most kPollMs while a
// pad is open: SDL's display wait does not wake for a pad.
class Gamepads {
  public:
    static constexpr int kPollMs = 16;

    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // A pad plugged in (SDL's device index): opened, unless it is open.
    void added(int device_index);
    // A pad gone (SDL's instance id): closed.
    void removed(std::int32_t instance_id);
    // Reads the pads (and looks for new ones): their events are queued.
    void update();
    bool any_open() const { return !open_.empty(); }

  private:
    bool running_ = false;
    std::vector<_SDL_GameController*> open_;
};

class Window : public pc::RealTimeHost, public WindowFrontEnd {
  public:
    // Opens the window (black). Throws WindowUnavailable.
    explicit Window(const Options& opts);
    ~Window() override;

    void attach(pc::Machine& m, KeyFeed& keys) override;
    void show_final() override;
    bool show_failure(const std::string& text, std::string& why) override;

    pc::Cycles now() override;
    bool wait_until(pc::Cycles due) override;

    const WindowView& view() const { return view_; }

  private:
    // Handles one host event; true when the machine has something new to
    // look at (a key, or a request to stop).
    bool handle(const SDL_Event& e);
    bool handle_key(const SDL_KeyboardEvent& k, bool down);
    void show_if_changed();
    void screenshot();
    // Shows the title as it now is; how long the notice in it has left.
    std::optional<std::chrono::steady_clock::duration> update_title();

    static constexpr std::chrono::seconds kNoticeTime{2};

    SdlVideo video_;
    WindowView view_;
    Gamepads pads_;
    RealTimeClock clock_;
    const KeyMap map_;
    pc::Machine* machine_ = nullptr;
    KeyFeed* keys_ = nullptr;
    std::optional<LiveKeys> live_;
    std::optional<std::uint64_t> shown_generation_;
    const XdgEnvironment xdg_;
    const std::filesystem::path screenshot_dir_;
    std::string title_ = "i3demo";
    std::optional<std::string> notice_;
    std::chrono::steady_clock::time_point notice_until_;
};

} // namespace host
