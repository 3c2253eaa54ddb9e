// Gamepads in a real window, in this process: SDL's virtual joystick
// (a game controller with a hat for its d-pad), plugged in and out while
// the demo runs. Its controls reach the program as key events of the PC
// keyboard, saved as keys (--save-keys) that replay headless to the same
// trace; a PC key held from the pad and the keyboard goes up with the last.
#include "support/fixture.h"
#include "support/process.h"
#include "window/backend.h"
#include "window/live_session.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <functional>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A virtual game controller: buttons in SDL's order (A, B, X, Y, Back,
// Guide, Start, ...), the d-pad as hat 0, six axes with the triggers at
// rest.
class VirtualPad {
  public:
    static constexpr int kA = 0, kB = 1, kBack = 4, kStart = 6;

    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 6;
        d.nbuttons = 15;
        d.nhats = 1;
        d.vendor_id = 0x1209;
        d.product_id = 0x0003;
        d.name = "i3demo test pad";
        const int index = SDL_JoystickAttachVirtualEx(&d);
        if (index < 0) return;
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) return;
        // SDL's automatic mapping of a virtual controller has no hat.
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick_), guid, sizeof guid);
        const std::string mapping =
            std::string(guid) +
            ",i3demo test pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftx:a0,lefty:a1,"
            "rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,dpup:h0.1,dpright:h0.2,"
            "dpdown:h0.4,dpleft:h0.8,";
        if (SDL_GameControllerAddMapping(mapping.c_str()) < 0) return;
        for (int trigger : {4, 5})
            SDL_JoystickSetVirtualAxis(joystick_, trigger, SDL_JOYSTICK_AXIS_MIN);
        ok_ = true;
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return ok_; }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down); }
    void hat(Uint8 value) { SDL_JoystickSetVirtualHat(joystick_, 0, value); }
    void stick_x(Sint16 x) { SDL_JoystickSetVirtualAxis(joystick_, 0, x); }

    void unplug() {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    bool ok_ = false;
};

// A button of pad `which` going down or up, as SDL queues it: a press and
// its release pushed together come in one wait of the window, before the
// program has had a tick to see the press.
void push_button(SDL_JoystickID which, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

void tap_button(SDL_GameControllerButton button) {
    push_button(7, button, true);
    push_button(7, button, false);
}

using test::Player;
using test::push_key;

// The pad's events come to the window wherever the focus is: nothing gives
// the window the focus here (no window manager).
class GamepadTest : public test::LiveSessionTest {
  protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
};

TEST_F(GamepadTest, APadPlaysTheKeysAndReplaysToTheSameTrace) {
    window::WindowOptions opts;
    opts.scale = 1;
    window::Window window(window::sdl_window_module(), opts);
    auto pad = std::make_unique<VirtualPad>(); // plugged in with the window open
    ASSERT_TRUE(pad->ok()) << SDL_GetError();

    // The ending waits for a key: Back, tapped until the run is over.
    std::atomic<bool> over{false};
    std::thread tapper;
    auto tap_back_until_over = [&] {
        tapper = std::thread([&] {
            while (!over) {
                std::this_thread::sleep_for(300ms);
                pad->button(VirtualPad::kBack, true);
                std::this_thread::sleep_for(100ms);
                pad->button(VirtualPad::kBack, false);
            }
        });
    };
    auto& p = *pad;
    Player player({
        {true, 0, [&] { p.hat(SDL_HAT_LEFT); }}, // kp4: walk
        {false, 2, [&] { p.hat(SDL_HAT_CENTERED); }},
        {true, 0, [&] { p.button(VirtualPad::kA, true); }}, // kp5: punch
        {false, 1, [&] { p.button(VirtualPad::kA, false); }},
        {true, 0, [&] { p.stick_x(30000); }},  // kp6: push right
        {false, 3, [&] { p.stick_x(9000); }},  // back inside the dead zone
        {true, 0, [&] { p.hat(SDL_HAT_UP); }}, // kp7: jump, from two controls
        {false, 1, [&] { p.button(VirtualPad::kB, true); }},
        {false, 1, [&] { p.hat(SDL_HAT_CENTERED); }},
        {false, 1, [&] { p.button(VirtualPad::kB, false); }},
        {true, 0, [&] { push_key(SDL_SCANCODE_KP_5, true); }}, // kp5 from a key and a button
        {false, 1, [&] { p.button(VirtualPad::kA, true); }},
        {false, 1, [&] { push_key(SDL_SCANCODE_KP_5, false); }},
        {false, 1, [&] { p.button(VirtualPad::kA, false); }},
        {true, 0, [&] { p.button(VirtualPad::kA, true); }}, // held as the pad goes
        {false, 1,
         [&] {
             p.unplug();
             pad = std::make_unique<VirtualPad>(); // and another comes
         }},
        {true, 0, [&] { pad->button(VirtualPad::kStart, true); }}, // esc: the ending
        {false, 1,
         [&] {
             pad->button(VirtualPad::kStart, false);
             tap_back_until_over();
         }},
    });
    const record::RunOutcome outcome = run_in(window, [&] { player.on_present(); }, over);
    if (tapper.joinable()) tapper.join();
    EXPECT_TRUE(player.done());
    EXPECT_EQ(outcome.stop, pc::StopReason::None);
    EXPECT_EQ(outcome.status, 0);

    // The saved keys: each control as its PC key, once per change.
    const std::string keys = test::read_file(keys_path());
    std::vector<std::string> events;
    const std::regex event("[0-9]+ (down|up) ([a-z0-9]+)\n");
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), event);
         it != std::sregex_iterator(); ++it)
        events.push_back((*it)[1].str() + " " + (*it)[2].str());
    const std::vector<std::string> played{
        "down kp4", "up kp4",   "down kp5", "up kp5",   "down kp6", "up kp6",   "down kp7",
        "up kp7",   "down kp5", "up kp5",   "down kp5", "up kp5",   "down esc", "up esc"};
    ASSERT_GE(events.size(), played.size()) << keys;
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + played.size()), played)
        << keys;
    for (std::size_t i = played.size(); i < events.size(); ++i)
        EXPECT_TRUE(events[i] == "down esc" || events[i] == "up esc") << events[i];

    // The program saw them: the walk, the punch, the jump, the ending.
    const std::string live = test::read_file(trace_path());
    for (const char* act : {" act=2 ", " act=4 ", " act=1 ", " act=6 "})
        EXPECT_NE(live.find(act), std::string::npos) << act << " never played";

    // And the saved keys replay headless to the same trace.
    expect_the_replay_is_the_same();
}

// Buttons pressed and let go at once (shorter than a tick) still play: each
// is down for one tick, the saved keys record that tick, and they replay
// headless to the same trace. The punch, the ending and the final key wait
// are all played by such taps.
TEST_F(GamepadTest, ShortPressesPlayForATickAndReplay) {
    window::WindowOptions opts;
    opts.scale = 1;
    window::Window window(window::sdl_window_module(), opts);
    std::atomic<bool> over{false};
    std::thread tapper;
    Player player({
        {true, 0, [] { tap_button(SDL_CONTROLLER_BUTTON_A); }}, // kp5: punch
        {true, 0,
         [&] {
             tap_button(SDL_CONTROLLER_BUTTON_START); // esc: the ending
             tapper = std::thread([&] {
                 while (!over) {
                     std::this_thread::sleep_for(300ms);
                     tap_button(SDL_CONTROLLER_BUTTON_BACK);
                 }
             });
         }},
    });
    const record::RunOutcome outcome = run_in(window, [&] { player.on_present(); }, over);
    if (tapper.joinable()) tapper.join();
    EXPECT_TRUE(player.done());
    EXPECT_EQ(outcome.stop, pc::StopReason::None) << "a tap was never seen";
    EXPECT_EQ(outcome.status, 0);

    // Each tap: down at one tick, up at the next.
    const std::string keys = test::read_file(keys_path());
    const std::regex event("([0-9]+) (down|up) ([a-z0-9]+)\n");
    std::vector<std::smatch> events;
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), event);
         it != std::sregex_iterator(); ++it)
        events.push_back(*it);
    ASSERT_GE(events.size(), 6u) << keys;
    for (std::size_t i = 0; i + 1 < events.size(); i += 2) {
        EXPECT_EQ(events[i][2], "down") << keys;
        EXPECT_EQ(events[i + 1][2], "up") << keys;
        EXPECT_EQ(events[i][3], events[i + 1][3]) << keys;
        EXPECT_EQ(std::stoull(events[i + 1][1]), std::stoull(events[i][1]) + 1) << keys;
    }
    EXPECT_EQ(events[0][3], "kp5");
    EXPECT_EQ(events[2][3], "esc");
    const std::string live = test::read_file(trace_path());
    for (const char* act : {" act=4 ", " act=6 "})
        EXPECT_NE(live.find(act), std::string::npos) << act << " never played";
    expect_the_replay_is_the_same();
}

} // namespace
