// One run of the demo in the page: the emulated PC in real time against the
// page's clock, its picture drawn on the page and its keys from the page.
//
// Time: cycle 0 is the start of the run. Every wait of the program sleeps
// (emscripten_sleep, yielding to the browser) until the next due event, so
// nothing spins; a host that falls whole ticks behind drops them, as the
// window does (host::RealTimeClock::catch_up). The page's PageClock can
// pause the run or change its speed.
//
// Input: a key, on-screen button or gamepad change that the page hands over
// while k ticks have been delivered reaches the emulated keyboard at cycle
// (k + 1) * 65536, where a key script's line `k+1 down KEY` puts it, so a
// session plays the same as its saved script. A PC key held from several
// sources (a key, a button, a gamepad) goes up when the last lets go.
//
// Picture: at each wake, when video memory or the DAC changed and the card
// is in mode 13h, the screen goes to the page as RGBA; in text mode (after
// the program's end) the last picture stays.
#pragma once

#include "input/key_feed.h"
#include "input/key_script.h"
#include "input/live_keys.h"
#include "pc/machine.h"
#include "run/demo_run.h"
#include "run/real_time_clock.h"
#include "run/runner.h"
#include "web/page_clock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace web {

// Who holds a key down, for host::HeldKeys: the kind of source in the top
// byte, the rest naming the key or control.
enum class Source : std::uint32_t { Keyboard = 1, Button = 2, Gamepad = 3 };
std::uint32_t source_id(Source kind, const pc::KeyDef& key);
std::uint32_t pad_source_id(int pad, host::PadControl control);

class PageRun final : public pc::RealTimeHost {
  public:
    // A run on the data in `dir`, its script's keys joining the live ones as
    // their ticks come (the script in due order, as parse_key_script gives).
    PageRun(PageClock& clock, std::filesystem::path dir, std::vector<host::KeyEvent> script = {},
            host::KeyLog* log = nullptr);

    // Runs the program to its end (or until stop()).
    host::RunOutcome run();

    pc::Machine& machine() { return machine_; }
    bool running() const { return running_; }

    // A PC key pressed or let go by one source; nothing once the run is over.
    void press(const pc::KeyDef& key, std::uint32_t source);
    void release(const pc::KeyDef& key, std::uint32_t source);
    // Every key that is down goes up (the page lost the focus).
    void release_all();
    // Ends the run at its next wait.
    void stop();
    // While the page's clock is paused: moves it on to the moment the next
    // timer tick is due, so that the events due up to and including that
    // tick are delivered and the program draws its frame, and the clock
    // stays paused there. A second step before that tick has come moves it
    // no further. Nothing while running or after the run.
    void step();

    pc::Cycles now() override;
    bool wait_until(pc::Cycles due) override;

  private:
    // The cycle a live input handed over now is given at.
    pc::Cycles live_cycle();
    void show_if_changed();

    PageClock& page_clock_;
    host::DemoRun run_;
    pc::Machine& machine_; // run_'s
    host::RealTimeClock clock_;
    host::KeyFeed& keys_; // run_'s
    host::HeldKeys held_;
    bool running_ = false;
    bool news_ = false;
    std::optional<std::uint64_t> shown_generation_;
    std::array<std::uint8_t, pc::Vga::kRgbBytes> rgb_{};
    std::array<std::uint8_t, pc::Vga::kScreenBytes * 4> rgba_{};
};

// The run going on in the page now, or nullptr (main.cpp's).
PageRun* current_run();

} // namespace web
