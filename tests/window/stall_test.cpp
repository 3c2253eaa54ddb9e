// A host that stalls (an overloaded or throttled machine, the process
// stopped and let go on) changes only when frames are shown, never what
// the program does at which tick: a live session is the headless run of
// the keys it saved, frame for frame, whatever the stalls.
#include "game15/game15.h"
#include "support/process.h"
#include "window/backend.h"
#include "window/live_session.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using test::Player;
using test::push_key;
using test::stall_this_process;

class StallTest : public test::LiveSessionTest {};

// The whole process is stopped for 100 ms at chosen presents: while a key
// is held (its typematic repeat due during the stall), at each frame of
// the ending (its first frame waits 200 ms, a wait that must start from
// the tick that woke the program, not from the late host), and in the
// final key wait.
TEST_F(StallTest, AStalledSessionReplaysToTheSameTrace) {
    window::WindowOptions opts;
    opts.scale = 1;
    window::Window window(window::sdl_window_module(), opts);
    std::atomic<bool> over{false};
    std::thread tapper;
    int ending_stalls = 0;
    Player player({
        {true, 0, [] { push_key(SDL_SCANCODE_KP_4, true); }}, // walk, held
        {false, 1, [] { stall_this_process(100ms); }},
        {false, 2, [] { stall_this_process(100ms); }},
        {false, 3, [] { push_key(SDL_SCANCODE_KP_4, false); }},
        {true, 0, [] { push_key(SDL_SCANCODE_KP_6, true); }}, // push, stalled as it goes up
        {false, 2,
         [] {
             push_key(SDL_SCANCODE_KP_6, false);
             stall_this_process(100ms);
         }},
        {true, 0, [] { push_key(SDL_SCANCODE_ESCAPE, true); }}, // the ending
        {false, 1,
         [&] {
             push_key(SDL_SCANCODE_ESCAPE, false);
             // The final key wait: stalled, then a key.
             tapper = std::thread([&] {
                 while (!over) {
                     std::this_thread::sleep_for(300ms);
                     if (over) break;
                     stall_this_process(100ms);
                     push_key(SDL_SCANCODE_SPACE, true);
                     std::this_thread::sleep_for(100ms);
                     push_key(SDL_SCANCODE_SPACE, false);
                 }
             });
         }},
    });
    const record::RunOutcome outcome = run_in(
        window,
        [&] {
            player.on_present();
            // Each frame of the ending but its last, the first (which
            // waits 200 ms after its present) included.
            if (game15::act_no == 6 && game15::_Frm < 8 && game15::_Frm % 2 == 1) {
                stall_this_process(100ms);
                ++ending_stalls;
            }
        },
        over);
    if (tapper.joinable()) tapper.join();
    EXPECT_TRUE(player.done());
    EXPECT_EQ(outcome.stop, pc::StopReason::None);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_GE(ending_stalls, 4) << "the ending's frames were not all stalled";

    const std::string keys = test::read_file(keys_path());
    for (const char* key : {" down kp4\n", " up kp4\n", " down kp6\n", " down esc\n"})
        EXPECT_NE(keys.find(key), std::string::npos) << key << keys;
    const std::string live = test::read_file(trace_path());
    for (const char* act : {" act=2 ", " act=6 "})
        EXPECT_NE(live.find(act), std::string::npos) << act << " never played";
    expect_the_replay_is_the_same();
}

} // namespace
