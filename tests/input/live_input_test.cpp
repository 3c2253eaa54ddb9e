// The one live-input path of the window and the page (input::LiveKeys):
// host keys through the key map, on-screen keys, gamepad controls through
// the pad table, keys held from several places, when a change reaches the
// emulated keyboard (the next tick boundary), short presses, and what the
// saved keys record.
#include "input/live_keys.h"

#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using input::PadControl;
using pc::tick_due;

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

// A live session: a keyboard, a key feed logging to a saved-keys file, and
// the live keys with a map made of `map_specs`, on a timer whose ticks the
// test delivers. `log()` ends the session and gives the saved events
// without the header line.
class Session {
  public:
    explicit Session(const std::vector<const char*>& map_specs = {}, const std::string& script = "")
        : log_(dir_.path() / "keys.txt"),
          feed_(kb_, input::parse_key_script(script, "script"), &log_),
          live_(feed_, make_map(map_specs), [this] { return tick_; }) {}

    pc::Keyboard& kb() { return kb_; }
    // The live keys now, with `tick_` ticks delivered.
    input::LiveKeys& live() { return live_; }
    // The live keys once one more tick has been delivered: each call a tick
    // after the one before.
    input::LiveKeys& next() {
        ++tick_;
        return live_;
    }
    // Delivers ticks up to `tick`, giving the keyboard what waits for them.
    void run_to(std::uint64_t tick) {
        tick_ = tick;
        live_.feed(tick_due(tick));
    }

    std::string log() {
        log_.finish();
        std::string text = test::read_file(dir_.path() / "keys.txt");
        return text.substr(text.find('\n') + 1);
    }

  private:
    static input::KeyMap make_map(const std::vector<const char*>& specs) {
        input::KeyMap m;
        for (const char* s : specs)
            if (const auto why = m.add(s)) ADD_FAILURE() << *why;
        return m;
    }

    test::TempDir dir_;
    pc::Keyboard kb_;
    input::KeyLog log_;
    input::KeyFeed feed_;
    std::uint64_t tick_ = 0;
    input::LiveKeys live_;
};

// The default map: grey Up plays keypad 7 and grey Down keypad 5; the
// keyboard has the PC key down (its bytes), never the host key, and the
// saved keys name the PC key. Every other key plays itself.
TEST(LiveKeys, TheDefaultMapPlaysTheKeypadActsFromTheArrows) {
    Session s;
    EXPECT_TRUE(s.next().host_key(key("up"), true));
    EXPECT_TRUE(s.kb().is_down(key("kp7")));
    EXPECT_FALSE(s.kb().is_down(key("up")));
    EXPECT_TRUE(s.next().host_key(key("up"), false));
    EXPECT_FALSE(s.kb().is_down(key("kp7")));
    EXPECT_TRUE(s.next().host_key(key("down"), true));
    EXPECT_TRUE(s.kb().is_down(key("kp5")));
    EXPECT_TRUE(s.next().host_key(key("down"), false));
    EXPECT_TRUE(s.next().host_key(key("left"), true)); // the program reads Left itself
    EXPECT_TRUE(s.kb().is_down(key("left")));
    EXPECT_TRUE(s.next().host_key(key("left"), false));
    EXPECT_EQ(s.log(), "2 down kp7\n3 up kp7\n4 down kp5\n5 up kp5\n6 down left\n7 up left\n");
}

struct MapCase {
    const char* name;
    std::vector<const char*> specs;
    const char* host_key;
    const char* plays;
};

class LiveKeysMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(LiveKeysMapTest, AHostKeyPlaysItsPcKey) {
    const MapCase& c = GetParam();
    Session s(c.specs);
    EXPECT_TRUE(s.next().host_key(key(c.host_key), true));
    EXPECT_TRUE(s.kb().is_down(key(c.plays)));
    EXPECT_TRUE(s.next().host_key(key(c.host_key), false));
    EXPECT_FALSE(s.kb().is_down(key(c.plays)));
    EXPECT_EQ(s.log(), "2 down " + std::string(c.plays) + "\n3 up " + c.plays + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Maps, LiveKeysMapTest,
    ::testing::Values(MapCase{"Added", {"a=kp4"}, "a", "kp4"},
                      MapCase{"AddedKeepsTheDefault", {"a=kp4"}, "up", "kp7"},
                      MapCase{"Replaced", {"up=esc"}, "up", "esc"},
                      MapCase{"NoneTurnsTheDefaultOff", {"none"}, "up", "up"},
                      MapCase{"NoneThenAdded", {"none", "down=kp6"}, "down", "kp6"},
                      MapCase{"NoneLeavesAddedAfterIt", {"none", "down=kp6"}, "up", "up"},
                      MapCase{"RawNames", {"sc:1E=sc:E048"}, "a", "sc:E048"}),
    [](const auto& info) { return std::string(info.param.name); });

// A PC key held from two places goes down with the first and up with the
// last, whichever order they let go in: a key and a button, two host keys
// mapped to one PC key, a button of each of two pads.
TEST(LiveKeys, AKeyHeldFromTwoPlacesGoesUpWithTheLast) {
    Session s;
    // kp5 and the south button.
    EXPECT_TRUE(s.next().host_key(key("kp5"), true));
    EXPECT_FALSE(s.next().pad_control(0, PadControl::South, true));
    EXPECT_FALSE(s.next().host_key(key("kp5"), false));
    EXPECT_TRUE(s.kb().is_down(key("kp5")));
    EXPECT_TRUE(s.next().pad_control(0, PadControl::South, false));
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    // Down (mapped to kp5) and kp5, let go in the order they went down.
    EXPECT_TRUE(s.next().host_key(key("down"), true));
    EXPECT_FALSE(s.next().host_key(key("kp5"), true));
    EXPECT_FALSE(s.next().host_key(key("down"), false));
    EXPECT_TRUE(s.next().host_key(key("kp5"), false));
    // The east button and d-pad up of one pad, and the east button of another.
    EXPECT_TRUE(s.next().pad_control(1, PadControl::East, true));
    EXPECT_FALSE(s.next().pad_control(1, PadControl::DpadUp, true));
    EXPECT_FALSE(s.next().pad_control(2, PadControl::East, true));
    EXPECT_FALSE(s.next().pad_control(1, PadControl::East, false));
    EXPECT_FALSE(s.next().pad_control(2, PadControl::East, false));
    EXPECT_TRUE(s.next().pad_control(1, PadControl::DpadUp, false));
    // A second press of one control, or a release of one never pressed,
    // changes nothing.
    EXPECT_TRUE(s.next().pad_control(0, PadControl::Start, true));
    EXPECT_FALSE(s.next().pad_control(0, PadControl::Start, true));
    EXPECT_FALSE(s.next().pad_control(0, PadControl::Back, false));
    EXPECT_TRUE(s.next().pad_control(0, PadControl::Start, false));
    EXPECT_EQ(s.log(), "2 down kp5\n5 up kp5\n"
                       "6 down kp5\n9 up kp5\n"
                       "10 down kp7\n15 up kp7\n"
                       "16 down esc\n19 up esc\n");
}

// Every control in the table, and the ones that play nothing.
TEST(LiveKeys, PadControlsPlayTheTablesKeys) {
    const struct {
        PadControl control;
        const char* plays; // nullptr: nothing
    } cases[] = {
        {PadControl::DpadLeft, "kp4"}, {PadControl::DpadRight, "kp6"},  {PadControl::DpadUp, "kp7"},
        {PadControl::South, "kp5"},    {PadControl::East, "kp7"},       {PadControl::Start, "esc"},
        {PadControl::Back, "esc"},     {PadControl::DpadDown, nullptr}, {PadControl::West, nullptr},
        {PadControl::North, nullptr},
    };
    for (const auto& c : cases) {
        Session s;
        EXPECT_EQ(s.next().pad_control(7, c.control, true), c.plays != nullptr);
        if (c.plays) {
            EXPECT_TRUE(s.kb().is_down(key(c.plays))) << c.plays;
        }
        EXPECT_EQ(s.next().pad_control(7, c.control, false), c.plays != nullptr);
        EXPECT_EQ(s.log(), c.plays ? "2 down " + std::string(c.plays) + "\n3 up " + c.plays + "\n"
                                   : std::string());
    }
}

// The left stick: crossing the dead zone outwards is a key down, coming
// back inside a key up; moving within one side changes nothing; a swing
// straight across lets one side go and presses the other.
TEST(LiveKeys, TheStickPlaysKeysAsItCrossesTheDeadZone) {
    Session s;
    const double inside = input::kStickDeadZone * 0.9, outside = input::kStickDeadZone * 1.1;
    EXPECT_FALSE(s.next().pad_stick(0, inside));
    EXPECT_FALSE(s.next().pad_stick(0, -inside));
    EXPECT_TRUE(s.next().pad_stick(0, outside)); // 4
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    EXPECT_FALSE(s.next().pad_stick(0, 1.0));
    EXPECT_TRUE(s.next().pad_stick(0, inside)); // 6
    EXPECT_FALSE(s.kb().is_down(key("kp6")));
    EXPECT_TRUE(s.next().pad_stick(0, -1.0)); // 7
    EXPECT_TRUE(s.kb().is_down(key("kp4")));
    EXPECT_TRUE(s.next().pad_stick(0, 1.0)); // 8: across
    EXPECT_FALSE(s.kb().is_down(key("kp4")));
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    // The d-pad's right and the stick's right are two sources of kp6.
    EXPECT_FALSE(s.next().pad_control(0, PadControl::DpadRight, true));
    EXPECT_FALSE(s.next().pad_stick(0, 0.0));
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    EXPECT_TRUE(s.next().pad_control(0, PadControl::DpadRight, false)); // 11
    EXPECT_EQ(s.log(), "4 down kp6\n6 up kp6\n7 down kp4\n8 up kp4\n8 down kp6\n11 up kp6\n");
}

// A pad that goes away lets go of what it held; what another pad or the
// keyboard holds stays down. Losing the keyboard lets go of everything,
// and a control held through that counts again only when pressed again.
TEST(LiveKeys, APadGoneAndTheKeyboardLostLetGo) {
    Session s;
    EXPECT_TRUE(s.next().pad_control(3, PadControl::South, true)); // 2
    EXPECT_TRUE(s.next().pad_stick(3, -1.0));                      // 3
    EXPECT_TRUE(s.next().pad_control(4, PadControl::Start, true)); // 4
    EXPECT_TRUE(s.next().pad_gone(3));                             // 5
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    EXPECT_FALSE(s.kb().is_down(key("kp4")));
    EXPECT_TRUE(s.kb().is_down(key("esc")));
    EXPECT_FALSE(s.next().pad_gone(3));              // 6: nothing left
    EXPECT_TRUE(s.next().host_key(key("up"), true)); // 7
    EXPECT_TRUE(s.next().release_all());             // 8
    EXPECT_FALSE(s.kb().is_down(key("esc")));
    EXPECT_FALSE(s.kb().is_down(key("kp7")));
    EXPECT_FALSE(s.next().release_all());
    EXPECT_FALSE(s.next().pad_control(4, PadControl::Start, false));
    EXPECT_FALSE(s.next().host_key(key("up"), false));
    EXPECT_TRUE(s.next().pad_control(4, PadControl::Start, true)); // 12
    const std::string log = s.log();
    EXPECT_EQ(log, "2 down kp5\n3 down kp4\n4 down esc\n5 up kp5\n5 up kp4\n"
                   "7 down kp7\n8 up esc\n8 up kp7\n12 down esc\n");
    // The saved keys are a valid key script.
    EXPECT_NO_THROW(input::parse_key_script(log, "keys.txt"));
}

// Every change handed over while k ticks have been delivered is given at the
// next tick boundary, (k + 1) * 65536, whatever the source: the keyboard
// sends its bytes there, before tick k + 1's interrupt, where the saved
// keys' line "k+1" puts it.
TEST(LiveKeys, AChangeReachesTheKeyboardAtTheNextTickBoundary) {
    const struct {
        const char* what;
        std::function<bool(input::LiveKeys&, bool)> change;
        const char* plays;
    } cases[] = {
        {"host key", [](input::LiveKeys& l, bool d) { return l.host_key(key("kp4"), d); }, "kp4"},
        {"mapped host key", [](input::LiveKeys& l, bool d) { return l.host_key(key("up"), d); },
         "kp7"},
        {"on-screen key", [](input::LiveKeys& l, bool d) { return l.screen_key(key("kp5"), d); },
         "kp5"},
        {"pad button",
         [](input::LiveKeys& l, bool d) { return l.pad_control(0, PadControl::Start, d); }, "esc"},
        {"stick", [](input::LiveKeys& l, bool d) { return l.pad_stick(0, d ? 1.0 : 0.0); }, "kp6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.run_to(41);
        EXPECT_TRUE(c.change(s.live(), true));
        EXPECT_EQ(s.kb().next_due(), tick_due(42));
        EXPECT_TRUE(s.kb().is_down(key(c.plays)));
        s.run_to(50);
        EXPECT_TRUE(c.change(s.live(), false));
        EXPECT_FALSE(s.kb().is_down(key(c.plays)));
        EXPECT_EQ(s.log(), "42 down " + std::string(c.plays) + "\n51 up " + c.plays + "\n");
    }
}

// An on-screen key or a pad control let go in the tick it went down would
// reach the keyboard at one cycle, down and up, unseen: its release waits
// for the next tick boundary, so the key is down for one tick, and the
// saved keys say so. A keyboard key's tap keeps the plain rule.
TEST(LiveKeys, AShortPressFromAScreenKeyOrAPadIsHeldForOneTick) {
    const struct {
        const char* what;
        std::function<bool(input::LiveKeys&, bool)> change;
        const char* plays;
        bool held;
    } cases[] = {
        {"on-screen key", [](input::LiveKeys& l, bool d) { return l.screen_key(key("kp5"), d); },
         "kp5", true},
        {"pad button",
         [](input::LiveKeys& l, bool d) { return l.pad_control(2, PadControl::South, d); }, "kp5",
         true},
        {"d-pad",
         [](input::LiveKeys& l, bool d) { return l.pad_control(2, PadControl::DpadUp, d); }, "kp7",
         true},
        {"stick", [](input::LiveKeys& l, bool d) { return l.pad_stick(2, d ? -0.8 : 0.1); }, "kp4",
         true},
        {"keyboard key", [](input::LiveKeys& l, bool d) { return l.host_key(key("kp5"), d); },
         "kp5", false},
        {"mapped keyboard key",
         [](input::LiveKeys& l, bool d) { return l.host_key(key("down"), d); }, "kp5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.run_to(29);
        EXPECT_TRUE(c.change(s.live(), true));
        EXPECT_EQ(c.change(s.live(), false), !c.held); // still tick 29
        EXPECT_TRUE(s.live().take_news());
        if (c.held) {
            EXPECT_TRUE(s.kb().is_down(key(c.plays)));
            EXPECT_EQ(s.live().next_due(), tick_due(31));
            s.run_to(30); // the tick the program sees it in
            EXPECT_TRUE(s.kb().is_down(key(c.plays)));
            EXPECT_FALSE(s.live().feed(tick_due(31) - 1));
            EXPECT_FALSE(s.live().take_news());
            EXPECT_TRUE(s.live().feed(tick_due(31)));
            EXPECT_TRUE(s.live().take_news());
            EXPECT_FALSE(s.live().take_news());
            EXPECT_EQ(s.live().next_due(), pc::kNever);
        }
        EXPECT_FALSE(s.kb().is_down(key(c.plays)));
        const std::string plays(c.plays);
        EXPECT_EQ(s.log(), c.held ? "30 down " + plays + "\n31 up " + plays + "\n"
                                  : "30 down " + plays + "\n30 up " + plays + "\n");
    }
}

// Let go once the tick its press was given at has come, the key goes up at
// the next boundary as any change does.
TEST(LiveKeys, APressThatLastedATickGoesUpAtOnce) {
    Session s;
    s.run_to(29);
    EXPECT_TRUE(s.live().screen_key(key("kp4"), true));
    s.run_to(30);
    EXPECT_TRUE(s.live().screen_key(key("kp4"), false));
    EXPECT_EQ(s.live().next_due(), pc::kNever);
    EXPECT_EQ(s.log(), "30 down kp4\n31 up kp4\n");
}

// Pressed again while its release waits, the key simply stays down, and a
// second short press in the same tick is held as the first; a second
// release before the first is given changes nothing.
TEST(LiveKeys, AShortPressPressedAgainStaysDown) {
    Session s;
    s.run_to(10);
    EXPECT_TRUE(s.live().screen_key(key("kp7"), true));
    EXPECT_FALSE(s.live().screen_key(key("kp7"), false));
    EXPECT_FALSE(s.live().screen_key(key("kp7"), false)); // let go twice
    EXPECT_FALSE(s.live().screen_key(key("kp7"), true));  // again, in the same tick
    EXPECT_FALSE(s.live().screen_key(key("kp7"), false));
    s.run_to(11);
    EXPECT_TRUE(s.kb().is_down(key("kp7")));
    s.run_to(12);
    EXPECT_FALSE(s.kb().is_down(key("kp7")));
    // Pressed again after the tick it was seen in: the waiting release is
    // dropped, and the key goes up when this press lets go.
    s.run_to(20);
    EXPECT_TRUE(s.live().pad_control(0, PadControl::East, true)); // 21
    EXPECT_FALSE(s.live().pad_control(0, PadControl::East, false));
    EXPECT_FALSE(s.live().pad_control(0, PadControl::East, true));
    s.run_to(24);
    EXPECT_TRUE(s.kb().is_down(key("kp7")));
    EXPECT_TRUE(s.live().pad_control(0, PadControl::East, false)); // 25
    EXPECT_EQ(s.log(), "11 down kp7\n12 up kp7\n21 down kp7\n25 up kp7\n");
}

// Taps one after another, each within a tick: each is held for its own
// tick.
TEST(LiveKeys, EachTapIsHeldForItsOwnTick) {
    Session s;
    for (std::uint64_t t : {10, 12, 13, 20}) {
        s.run_to(t);
        EXPECT_TRUE(s.live().screen_key(key("kp5"), true));
        EXPECT_FALSE(s.live().screen_key(key("kp5"), false));
    }
    s.run_to(30);
    EXPECT_EQ(s.log(), "11 down kp5\n12 up kp5\n13 down kp5\n14 up kp5\n"
                       "14 down kp5\n15 up kp5\n21 down kp5\n22 up kp5\n");
}

// A short press of one source while another holds the same PC key: the key
// stays down until the last lets go, the waiting release included.
TEST(LiveKeys, AShortPressWaitsForTheOtherSourcesOfItsKey) {
    Session s;
    s.run_to(5);
    EXPECT_TRUE(s.live().screen_key(key("kp5"), true)); // 6
    EXPECT_FALSE(s.live().screen_key(key("kp5"), false));
    EXPECT_FALSE(s.live().host_key(key("kp5"), true));
    s.run_to(7);
    EXPECT_TRUE(s.kb().is_down(key("kp5")));           // the keyboard still holds it
    EXPECT_TRUE(s.live().host_key(key("kp5"), false)); // 8
    // The keyboard lets go first, in the press's own tick: the button's
    // waiting release lets the key go.
    s.run_to(20);
    EXPECT_TRUE(s.live().host_key(key("kp5"), true)); // 21
    EXPECT_FALSE(s.live().pad_control(1, PadControl::South, true));
    EXPECT_FALSE(s.live().host_key(key("kp5"), false));
    EXPECT_FALSE(s.live().pad_control(1, PadControl::South, false));
    s.run_to(21);
    EXPECT_TRUE(s.kb().is_down(key("kp5")));
    s.run_to(22);
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    EXPECT_EQ(s.log(), "6 down kp5\n8 up kp5\n21 down kp5\n22 up kp5\n");
}

// Releases waiting for their tick and a key script's events reach the
// keyboard in time order, as the saved keys record them; a live change
// first lets what is due before it go.
TEST(LiveKeys, WaitingReleasesAndTheScriptGoInTimeOrder) {
    Session s({}, "31 down kp4\n32 up kp4\n40 tap kp6\n");
    s.run_to(29);
    EXPECT_TRUE(s.live().screen_key(key("kp5"), true));   // 30
    EXPECT_FALSE(s.live().screen_key(key("kp5"), false)); // held to 31
    EXPECT_EQ(s.live().next_due(), tick_due(31));
    s.run_to(31);
    EXPECT_TRUE(s.kb().is_down(key("kp4")));
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    EXPECT_EQ(s.live().next_due(), tick_due(32));
    // A live change at 40 first lets the script's events up to 40 go.
    s.run_to(39);
    EXPECT_TRUE(s.live().host_key(key("left"), true));
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    EXPECT_EQ(s.log(), "30 down kp5\n31 down kp4\n31 up kp5\n32 up kp4\n40 down kp6\n"
                       "40 down left\n");
}

// Losing the keyboard lets every key go at the next boundary, and a
// waiting release is dropped with the rest.
TEST(LiveKeys, ReleaseAllDropsWaitingReleases) {
    Session s;
    s.run_to(3);
    EXPECT_TRUE(s.live().screen_key(key("kp5"), true));
    EXPECT_FALSE(s.live().screen_key(key("kp5"), false));
    EXPECT_TRUE(s.live().release_all()); // in the same tick: kp5 goes up at 4
    EXPECT_EQ(s.live().next_due(), pc::kNever);
    s.run_to(8);
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    EXPECT_TRUE(s.live().screen_key(key("kp5"), true));
    s.run_to(9);
    EXPECT_TRUE(s.live().release_all());
    EXPECT_EQ(s.log(), "4 down kp5\n4 up kp5\n9 down kp5\n10 up kp5\n");
}

// Many changes from every kind of source, in any order, over a few hundred
// ticks: the saved keys are always a valid key script in tick order, and
// replayed into a keyboard of their own they leave the same keys down.
TEST(LiveKeys, AnyMixOfSourcesSavesAScriptThatReplaysTheSame) {
    const char* const keys[] = {"kp4", "kp5", "kp7", "up", "down", "left", "esc"};
    const PadControl controls[] = {PadControl::South, PadControl::East, PadControl::DpadLeft,
                                   PadControl::Start, PadControl::West};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        Session s({}, "20 down kp6\n90 up kp6\n150 tap kp5\n");
        std::uint64_t tick = 0;
        for (int i = 0; i < 600; ++i) {
            if (pick(3) == 0) s.run_to(tick += pick(3));
            const bool down = pick(2) == 0;
            switch (pick(6)) {
            case 0:
                s.live().host_key(key(keys[pick(std::size(keys))]), down);
                break;
            case 1:
                s.live().screen_key(key(keys[pick(std::size(keys))]), down);
                break;
            case 2:
                s.live().pad_control(static_cast<std::uint32_t>(pick(2)),
                                     controls[pick(std::size(controls))], down);
                break;
            case 3:
                s.live().pad_stick(static_cast<std::uint32_t>(pick(2)),
                                   static_cast<double>(pick(21)) / 10.0 - 1.0);
                break;
            case 4:
                if (pick(8) == 0) s.live().pad_gone(static_cast<std::uint32_t>(pick(2)));
                break;
            default:
                if (pick(20) == 0) s.live().release_all();
                break;
            }
        }
        s.run_to(tick + 3);
        const std::string log = s.log();
        std::vector<input::KeyEvent> events;
        ASSERT_NO_THROW(events = input::parse_key_script(log, "saved")) << log;
        for (std::size_t i = 1; i < events.size(); ++i)
            ASSERT_LE(events[i - 1].line, events[i].line) << "out of tick order:\n" << log;
        pc::Keyboard replay;
        input::schedule_script(replay, events);
        for (const pc::KeyDef& k : pc::key_table())
            EXPECT_EQ(replay.is_down(k), s.kb().is_down(k)) << k.name;
    }
}

} // namespace
