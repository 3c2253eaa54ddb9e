/*
 * Runs the demo live under a scripted player and checks that its saved keys reproduce the run. At
 * each present the frame is traced, then the test's callback acts. The replay check needs a
 * finished run_in, since it reads the key and trace files completed there.
 */
#include "window/live_session.h"

#include "game15/game15.h"
#include "input/key_feed.h"
#include "pc/machine.h"
#include "record/trace.h"
#include "run/host_run.h"
#include "support/process.h"

#include <thread>

namespace test {

using namespace std::chrono_literals;

void push_key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
}

// At most one step acts per present, and both counters restart after it, so an idle step needs two
// fresh presents in a row with act_no 0. A step with after 3 acts on the third present.
void Player::on_present() {
    idle_ = game15::act_no == 0 ? idle_ + 1 : 0;
    ++since_;
    if (next_ >= steps_.size()) return;
    const Step& s = steps_[next_];
    if (s.when_idle ? idle_ < 2 : since_ < s.after) return;
    s.act();
    ++next_;
    since_ = 0;
    idle_ = 0;
}

record::RunOutcome LiveSessionTest::run_in(window::Window& window,
                                           const std::function<void()>& at_present,
                                           std::atomic<bool>& over) {
    pc::MachineSettings settings;
    settings.current_dir = dir_.path();
    settings.clock = pc::ClockMode::RealTime;
    pc::Machine m(settings);
    input::KeyLog log(keys_path());
    input::KeyFeed feed(m.keyboard(), {}, &log);
    run::HostRun driver(window, m, feed, window.key_map());
    record::TraceWriter trace(trace_path());
    std::uint64_t presents = 0;
    m.set_present_observer([&] {
        ++presents;
        trace.frame(m, presents);
        at_present();
    });
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !over; ++i)
            std::this_thread::sleep_for(100ms);
        if (!over) m.request_stop(pc::StopReason::HostClosed);
    });
    const record::RunOutcome outcome = driver.run();
    // Set before the join: the watchdog polls it every 100 ms and would otherwise sleep out its
    // 600 rounds.
    over = true;
    watchdog.join();
    log.finish();
    trace.finish(record::end_line(outcome));
    return outcome;
}

void LiveSessionTest::expect_the_replay_is_the_same() {
    const auto replay_path = out_.path() / "replay.txt";
    const ProcessResult replay =
        run_process({bin_path("i3demo").string(), "--headless", "--dir", dir_.path().string(),
                     "--keys", keys_path().string(), "--trace", replay_path.string()});
    // A failed replay stops here with its error output, before the traces are compared.
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(read_file(replay_path), read_file(trace_path()));
}

} // namespace test
