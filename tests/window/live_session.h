// A live session of the demo in a window of this process: the machine in
// real time in a window::Window on the test's display, its keys saved (as
// --save-keys does) and its frames traced (as --trace does), a test's own
// code acting at each present; and the check that every such session
// comes to: its saved keys replay headless to the same trace.
#pragma once

#include "run/runner.h"
#include "window/display_fixture.h"
#include "window/window.h"

#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

namespace test {

// A host key going down or up, as SDL queues a keyboard's.
void push_key(SDL_Scancode sc, bool down);

// What the player does, one step at a present: either once the sprite has
// been idle for two presents, or a number of presents after the step
// before.
struct Step {
    bool when_idle;
    int after; // presents after the step before (when not when_idle)
    std::function<void()> act;
};

class Player {
  public:
    explicit Player(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void on_present();
    bool done() const { return next_ >= steps_.size(); }

  private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int idle_ = 0, since_ = 0;
};

class LiveSessionTest : public DisplayTest {
  protected:
    std::filesystem::path keys_path() const { return out_.path() / "keys.txt"; }
    std::filesystem::path trace_path() const { return out_.path() / "trace.txt"; }

    // The demo in `window`, in real time, its keys saved (keys_path) and
    // its frames traced (trace_path), `at_present` called after each
    // present is traced. `over` is set once the run has ended; should the
    // keys never be seen, the run is stopped after 60 s.
    record::RunOutcome run_in(window::Window& window, const std::function<void()>& at_present,
                              std::atomic<bool>& over);

    // The saved keys replay headless to the live trace.
    void expect_the_replay_is_the_same();
};

} // namespace test
