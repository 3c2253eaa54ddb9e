// The live input of a window (host::LiveKeys): host keys through the key
// map, gamepad controls through the pad table, keys held from several
// places, and what reaches the emulated keyboard and the saved keys.
#include "input/key_feed.h"

#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace {

using host::PadControl;
using pc::tick_due;

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

// A live session: a keyboard, a key feed logging to a saved-keys file, and
// the live keys with a map made of `map_specs`. `log()` ends the session and
// gives the saved events without the header line.
class Session {
  public:
    explicit Session(const std::vector<const char*>& map_specs = {})
        : log_(dir_.path() / "keys.txt"), feed_(kb_, {}, &log_), live_(feed_, make_map(map_specs)) {
    }

    pc::Keyboard& kb() { return kb_; }
    host::LiveKeys& live() { return live_; }

    // Each call a little later than the one before, a tick apart.
    pc::Cycles next() { return tick_due(++tick_) + 1; }

    std::string log() {
        log_.finish();
        std::string text = test::read_file(dir_.path() / "keys.txt");
        return text.substr(text.find('\n') + 1);
    }

  private:
    static host::KeyMap make_map(const std::vector<const char*>& specs) {
        host::KeyMap m;
        for (const char* s : specs)
            if (const auto why = m.add(s)) ADD_FAILURE() << *why;
        return m;
    }

    test::TempDir dir_;
    pc::Keyboard kb_;
    host::KeyLog log_;
    host::KeyFeed feed_;
    host::LiveKeys live_;
    std::uint64_t tick_ = 0;
};

// The default map: grey Up plays keypad 7 and grey Down keypad 5; the
// keyboard has the PC key down (its bytes), never the host key, and the
// saved keys name the PC key. Every other key plays itself.
TEST(LiveKeys, TheDefaultMapPlaysTheKeypadActsFromTheArrows) {
    Session s;
    EXPECT_TRUE(s.live().host_key(s.next(), key("up"), true));
    EXPECT_TRUE(s.kb().is_down(key("kp7")));
    EXPECT_FALSE(s.kb().is_down(key("up")));
    EXPECT_TRUE(s.live().host_key(s.next(), key("up"), false));
    EXPECT_FALSE(s.kb().is_down(key("kp7")));
    EXPECT_TRUE(s.live().host_key(s.next(), key("down"), true));
    EXPECT_TRUE(s.kb().is_down(key("kp5")));
    EXPECT_TRUE(s.live().host_key(s.next(), key("down"), false));
    EXPECT_TRUE(s.live().host_key(s.next(), key("left"), true)); // the program reads Left itself
    EXPECT_TRUE(s.kb().is_down(key("left")));
    EXPECT_TRUE(s.live().host_key(s.next(), key("left"), false));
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
    EXPECT_TRUE(s.live().host_key(s.next(), key(c.host_key), true));
    EXPECT_TRUE(s.kb().is_down(key(c.plays)));
    EXPECT_TRUE(s.live().host_key(s.next(), key(c.host_key), false));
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
    EXPECT_TRUE(s.live().host_key(s.next(), key("kp5"), true));
    EXPECT_FALSE(s.live().pad_control(s.next(), 0, PadControl::South, true));
    EXPECT_FALSE(s.live().host_key(s.next(), key("kp5"), false));
    EXPECT_TRUE(s.kb().is_down(key("kp5")));
    EXPECT_TRUE(s.live().pad_control(s.next(), 0, PadControl::South, false));
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    // Down (mapped to kp5) and kp5, let go in the order they went down.
    EXPECT_TRUE(s.live().host_key(s.next(), key("down"), true));
    EXPECT_FALSE(s.live().host_key(s.next(), key("kp5"), true));
    EXPECT_FALSE(s.live().host_key(s.next(), key("down"), false));
    EXPECT_TRUE(s.live().host_key(s.next(), key("kp5"), false));
    // The east button and d-pad up of one pad, and the east button of another.
    EXPECT_TRUE(s.live().pad_control(s.next(), 1, PadControl::East, true));
    EXPECT_FALSE(s.live().pad_control(s.next(), 1, PadControl::DpadUp, true));
    EXPECT_FALSE(s.live().pad_control(s.next(), 2, PadControl::East, true));
    EXPECT_FALSE(s.live().pad_control(s.next(), 1, PadControl::East, false));
    EXPECT_FALSE(s.live().pad_control(s.next(), 2, PadControl::East, false));
    EXPECT_TRUE(s.live().pad_control(s.next(), 1, PadControl::DpadUp, false));
    // A second press of one control, or a release of one never pressed,
    // changes nothing.
    EXPECT_TRUE(s.live().pad_control(s.next(), 0, PadControl::Start, true));
    EXPECT_FALSE(s.live().pad_control(s.next(), 0, PadControl::Start, true));
    EXPECT_FALSE(s.live().pad_control(s.next(), 0, PadControl::Back, false));
    EXPECT_TRUE(s.live().pad_control(s.next(), 0, PadControl::Start, false));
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
        EXPECT_EQ(s.live().pad_control(s.next(), 7, c.control, true), c.plays != nullptr);
        if (c.plays) {
            EXPECT_TRUE(s.kb().is_down(key(c.plays))) << c.plays;
        }
        EXPECT_EQ(s.live().pad_control(s.next(), 7, c.control, false), c.plays != nullptr);
        EXPECT_EQ(s.log(), c.plays ? "2 down " + std::string(c.plays) + "\n3 up " + c.plays + "\n"
                                   : std::string());
    }
}

// The left stick: crossing the dead zone outwards is a key down, coming
// back inside a key up; moving within one side changes nothing; a swing
// straight across lets one side go and presses the other.
TEST(LiveKeys, TheStickPlaysKeysAsItCrossesTheDeadZone) {
    Session s;
    const double inside = host::kStickDeadZone * 0.9, outside = host::kStickDeadZone * 1.1;
    EXPECT_FALSE(s.live().pad_stick(s.next(), 0, inside));
    EXPECT_FALSE(s.live().pad_stick(s.next(), 0, -inside));
    EXPECT_TRUE(s.live().pad_stick(s.next(), 0, outside)); // 4
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    EXPECT_FALSE(s.live().pad_stick(s.next(), 0, 1.0));
    EXPECT_TRUE(s.live().pad_stick(s.next(), 0, inside)); // 6
    EXPECT_FALSE(s.kb().is_down(key("kp6")));
    EXPECT_TRUE(s.live().pad_stick(s.next(), 0, -1.0)); // 7
    EXPECT_TRUE(s.kb().is_down(key("kp4")));
    EXPECT_TRUE(s.live().pad_stick(s.next(), 0, 1.0)); // 8: across
    EXPECT_FALSE(s.kb().is_down(key("kp4")));
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    // The d-pad's right and the stick's right are two sources of kp6.
    EXPECT_FALSE(s.live().pad_control(s.next(), 0, PadControl::DpadRight, true));
    EXPECT_FALSE(s.live().pad_stick(s.next(), 0, 0.0));
    EXPECT_TRUE(s.kb().is_down(key("kp6")));
    EXPECT_TRUE(s.live().pad_control(s.next(), 0, PadControl::DpadRight, false)); // 11
    EXPECT_EQ(s.log(), "4 down kp6\n6 up kp6\n7 down kp4\n8 up kp4\n8 down kp6\n11 up kp6\n");
}

// A pad that goes away lets go of what it held; what another pad or the
// keyboard holds stays down. Losing the keyboard lets go of everything,
// and a control held through that counts again only when pressed again.
TEST(LiveKeys, APadGoneAndTheKeyboardLostLetGo) {
    Session s;
    EXPECT_TRUE(s.live().pad_control(s.next(), 3, PadControl::South, true)); // 2
    EXPECT_TRUE(s.live().pad_stick(s.next(), 3, -1.0));                      // 3
    EXPECT_TRUE(s.live().pad_control(s.next(), 4, PadControl::Start, true)); // 4
    EXPECT_TRUE(s.live().pad_gone(s.next(), 3));                             // 5
    EXPECT_FALSE(s.kb().is_down(key("kp5")));
    EXPECT_FALSE(s.kb().is_down(key("kp4")));
    EXPECT_TRUE(s.kb().is_down(key("esc")));
    EXPECT_FALSE(s.live().pad_gone(s.next(), 3));              // 6: nothing left
    EXPECT_TRUE(s.live().host_key(s.next(), key("up"), true)); // 7
    EXPECT_TRUE(s.live().release_all(s.next()));               // 8
    EXPECT_FALSE(s.kb().is_down(key("esc")));
    EXPECT_FALSE(s.kb().is_down(key("kp7")));
    EXPECT_FALSE(s.live().release_all(s.next()));
    EXPECT_FALSE(s.live().pad_control(s.next(), 4, PadControl::Start, false));
    EXPECT_FALSE(s.live().host_key(s.next(), key("up"), false));
    EXPECT_TRUE(s.live().pad_control(s.next(), 4, PadControl::Start, true)); // 12
    const std::string log = s.log();
    EXPECT_EQ(log, "2 down kp5\n3 down kp4\n4 down esc\n5 up kp5\n5 up kp4\n"
                   "7 down kp7\n8 up esc\n8 up kp7\n12 down esc\n");
    // The saved keys are a valid key script.
    EXPECT_NO_THROW(host::parse_key_script(log, "keys.txt"));
}

} // namespace
