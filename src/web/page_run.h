// One run of the demo in the page: the emulated PC in real time against the
// page's clock, its picture drawn on the page and its keys from the page.
//
// The page is a host of the run (run/host.h), driven by the one driver
// (run/host_run.h). Time: cycle 0 is the start of the run. Every wait of
// the program sleeps (emscripten_sleep, yielding to the browser) until the
// next due event, so nothing spins; a host that falls whole ticks behind
// drops them, as the window does (run::RealTimeClock::catch_up). The
// page's PageClock can pause the run or change its speed.
//
// Input: the one live-input path of every front end (input::LiveKeys): a
// key, on-screen button or gamepad change that the page hands over while k
// ticks have been delivered reaches the emulated keyboard at cycle
// (k + 1) * 65536, where a key script's line `k+1 down KEY` puts it, so a
// session plays the same as its saved script; a button let go before its
// tick has come is held for it. A PC key held from several sources (a key,
// a button, a gamepad) goes up when the last lets go.
//
// Picture: at each wait at which the driver sees the screen changed, when
// the card is in mode 13h, the rectangle of the screen that differs from
// the picture the page shows goes to the page as RGBA (nothing when none
// does); in text mode (after the program's end) the last picture stays.
#pragma once

#include "input/key_feed.h"
#include "input/key_script.h"
#include "input/live_keys.h"
#include "pc/machine.h"
#include "run/demo_run.h"
#include "run/host.h"
#include "run/host_run.h"
#include "web/page_clock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace web {

class PageRun final : private run::Host {
  public:
    // A run on the data in `dir`, its script's keys joining the live ones as
    // their ticks come (the script in due order, as parse_key_script gives).
    PageRun(PageClock& clock, std::filesystem::path dir, std::vector<input::KeyEvent> script = {},
            input::KeyLog* log = nullptr);

    // Runs the program to its end (or until stop()).
    record::RunOutcome run();

    pc::Machine& machine() { return run_.machine(); }
    bool running() const { return driver_.running(); }

    // The run's live keys (the page's keyboard, on-screen keys and
    // gamepads go there); nullptr when the run is not going, and while it
    // catches up (a key then would change the replay it interrupts).
    input::LiveKeys* live() { return running() && !catching_up() ? &driver_.live() : nullptr; }
    // Ends the run at its next wait.
    void stop();
    // While the page's clock is paused: moves it on to the moment the next
    // timer tick is due, so that the events due up to and including that
    // tick are delivered and the program draws its frame, and the clock
    // stays paused there. A second step before that tick has come moves it
    // no further. Nothing while running or after the run.
    void step();

    // Replays the run, from its start, up to `tick` as fast as the machine
    // goes: the page's clock is paused and jumps to each due event without
    // a sleep, until the program waits for tick + 1 (tick delivered and
    // everything before the next tick done, as --max-ticks tick stops).
    // Then its frame is shown, the page told (page_caught_up) and the run
    // stays paused there. Called before run(). The replay yields to the
    // browser after each slice of kCatchUpSliceMs, telling the page how far
    // it is (page_catch_up_progress), so the page answers meanwhile.
    void catch_up_to(std::uint64_t tick);
    bool catching_up() const { return driver_.catching_up(); }
    // Ends a catch-up at the tick it has reached: the run shows that tick
    // and waits there, paused, as at the end of any catch-up.
    void cancel_catch_up() { driver_.cancel_catch_up(); }
    static constexpr double kCatchUpSliceMs = 8; // half a display frame
    // The first live key that changes what is down (or a release of held
    // keys) drops what is left of the script: the run goes on as a new
    // branch, and `on_branch` is told the ticks delivered then.
    void branch_on_live_keys(std::function<void(std::uint64_t)> on_branch);
    std::vector<input::KeyEvent> script_left() { return run_.keys().script_left(); }
    // Whether the page polls gamepads: then a paused wait wakes every
    // kPausedPollMs to poll them; otherwise it sleeps until it is woken (a
    // step, the end of the pause, a restart).
    void set_pads_in_use(bool on) { pads_in_use_ = on; }

  private:
    std::chrono::nanoseconds time() override;
    void take_events(run::HostRun& run) override;
    void wait_events(run::HostRun& run, std::chrono::nanoseconds left) override;
    void show(pc::Machine& m) override;
    void skip(std::chrono::nanoseconds t) override;
    void catching_up(run::HostRun& run) override;
    void caught_up(run::HostRun& run) override;

    PageClock& page_clock_;
    run::DemoRun run_;
    run::HostRun driver_;
    bool pads_in_use_ = false;
    double catch_up_yield_at_ = 0; // page_now_ms() of the catch-up's next yield
    // What the page shows: video memory and the DAC it was made from.
    std::array<std::uint8_t, pc::Vga::kScreenBytes> shown_video_{};
    std::array<pc::DacEntry, 256> shown_dac_{};
    bool shown_once_ = false;
    std::array<std::uint8_t, pc::Vga::kRgbBytes> rgb_{};
    std::array<std::uint8_t, pc::Vga::kScreenBytes * 4> rgba_{};
};

// The run going on in the page now, or nullptr (main.cpp's).
PageRun* current_run();

} // namespace web
