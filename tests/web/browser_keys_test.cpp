// The page's own codes on the shared live-input path: browser key codes,
// the standard gamepad mapping, and the pads as the page polls them.
#include "web/browser_keys.h"

#include "input/key_feed.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using input::PadControl;

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

// Each named key has one code of its own and is found again by it.
TEST(BrowserKeys, EveryKeyRoundTripsThroughItsCode) {
    std::set<std::string_view> seen;
    for (const pc::KeyDef& k : pc::key_table()) {
        SCOPED_TRACE(std::string(k.name));
        const std::string_view code = web::browser_code(k);
        EXPECT_FALSE(code.empty());
        EXPECT_EQ(web::key_by_browser_code(code), &k);
        EXPECT_TRUE(seen.insert(code).second);
    }
}

TEST(BrowserKeys, KeysHaveTheirCodes) {
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"esc", "Escape"},
        {"kp7", "Numpad7"},
        {"kp4", "Numpad4"},
        {"kp5", "Numpad5"},
        {"kp6", "Numpad6"},
        {"kp0", "Numpad0"},
        {"kpdot", "NumpadDecimal"},
        {"kpstar", "NumpadMultiply"},
        {"home", "Home"},
        {"left", "ArrowLeft"},
        {"right", "ArrowRight"},
        {"up", "ArrowUp"},
        {"del", "Delete"},
        {"kpenter", "NumpadEnter"},
        {"kpslash", "NumpadDivide"},
        {"rctrl", "ControlRight"},
        {"ralt", "AltRight"},
        {"lwin", "MetaLeft"},
        {"menu", "ContextMenu"},
        {"a", "KeyA"},
        {"q", "KeyQ"},
        {"z", "KeyZ"},
        {"1", "Digit1"},
        {"0", "Digit0"},
        {"backquote", "Backquote"},
        {"f10", "F10"},
        {"f11", "F11"},
        {"f12", "F12"},
        {"lshift", "ShiftLeft"},
        {"rshift", "ShiftRight"},
        {"numlock", "NumLock"},
        {"prtsc", "PrintScreen"},
        {"pause", "Pause"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::browser_code(key(c.name)), c.code);
        EXPECT_EQ(web::key_by_browser_code(c.code), &key(c.name));
    }
}

TEST(BrowserKeys, CodesWithoutANamedKey) {
    EXPECT_EQ(web::key_by_browser_code(""), nullptr);
    EXPECT_EQ(web::key_by_browser_code("keya"), nullptr);
    EXPECT_EQ(web::key_by_browser_code("KeyA "), nullptr);
    EXPECT_EQ(web::key_by_browser_code("IntlBackslash"), pc::key_by_name("sc:56"));
    EXPECT_EQ(web::key_by_browser_code("OSLeft"), &key("lwin"));
    EXPECT_EQ(web::key_by_browser_code("OSRight"), &key("rwin"));
    EXPECT_EQ(web::browser_code(*pc::key_by_name("sc:56")), "");
}

TEST(BrowserKeys, TheStandardMappingNamesTheControls) {
    const struct {
        int button;
        PadControl control;
    } cases[] = {{0, PadControl::South},     {1, PadControl::East},      {2, PadControl::West},
                 {3, PadControl::North},     {8, PadControl::Back},      {9, PadControl::Start},
                 {12, PadControl::DpadUp},   {13, PadControl::DpadDown}, {14, PadControl::DpadLeft},
                 {15, PadControl::DpadRight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(web::standard_button(c.button));
        EXPECT_EQ(*web::standard_button(c.button), c.control);
    }
    for (int other : {-1, 4, 5, 6, 7, 10, 11, 16, 17, 1000})
        EXPECT_FALSE(web::standard_button(other)) << other;
}

// The page's pads on the live keys, as the page's polls report them: one
// poll a tick, every button and axis as it stands.
class PagePadsTest : public ::testing::Test {
  protected:
    PagePadsTest()
        : feed_(kb_, {}, &log_), live_(feed_, input::KeyMap(), [this] { return ticks_; }) {}

    // A poll of pad 0 (and of pad 1 when `second`): the buttons down and
    // the stick's position; then the tick passes, and what waits for it is
    // given.
    void poll(std::set<int> down, double stick = 0, bool second = false) {
        pads_.begin();
        for (int pad = 0; pad < (second ? 2 : 1); ++pad) {
            for (int b = 0; b < 17; ++b)
                pads_.button(live_, pad, b, down.count(b) != 0, down.count(b) ? 1.0 : 0.0);
            pads_.axis(live_, pad, 0, stick);
            pads_.axis(live_, pad, 1, 0.9); // the stick's up and down plays nothing
        }
        pads_.end(live_);
        ++ticks_;
        live_.feed(pc::tick_due(ticks_));
    }

    std::string log() const {
        const std::string& text = log_.text();
        return text.substr(text.find('\n') + 1);
    }

    pc::Keyboard kb_;
    input::KeyLog log_;
    input::KeyFeed feed_;
    std::uint64_t ticks_ = 10;
    input::LiveKeys live_;
    web::PagePads pads_;
};

TEST_F(PagePadsTest, OnlyChangesReachTheKeysAndTheStickHasItsDeadZone) {
    poll({});
    poll({14}); // d-pad left: kp4 down at 12
    poll({14}); // still down: nothing
    EXPECT_TRUE(kb_.is_down(key("kp4")));
    poll({}, -0.4); // let go, the stick inside the dead zone
    EXPECT_FALSE(kb_.is_down(key("kp4")));
    poll({}, -0.6);  // the stick out: kp4 again
    poll({0}, -0.6); // and the south button: kp5
    poll({}, 0.0);
    EXPECT_EQ(log(), "12 down kp4\n14 up kp4\n15 down kp4\n16 down kp5\n17 up kp5\n17 up kp4\n");
}

// A value above one half counts as down, whatever `pressed` says (an
// analogue button); below it, only `pressed` does.
TEST_F(PagePadsTest, AButtonIsDownWhenPressedOrPastHalfWay) {
    pads_.begin();
    pads_.button(live_, 0, 1, false, 0.7);
    pads_.end(live_);
    EXPECT_TRUE(kb_.is_down(key("kp7")));
    pads_.begin();
    pads_.button(live_, 0, 1, false, 0.3);
    pads_.button(live_, 0, 0, true, 0.1);
    pads_.end(live_);
    ++ticks_;
    live_.feed(pc::tick_due(ticks_ + 1));
    EXPECT_FALSE(kb_.is_down(key("kp7")));
    EXPECT_TRUE(kb_.is_down(key("kp5")));
}

// A pad no longer reported lets go of what it held; the other stays.
TEST_F(PagePadsTest, APadNoLongerReportedLetsGo) {
    poll({9}, 0.0, true); // Start on both pads: esc down at 11
    poll({9}, 0.0, true);
    pads_.begin();
    for (int b = 0; b < 17; ++b)
        pads_.button(live_, 1, b, b == 9, b == 9 ? 1.0 : 0.0);
    pads_.end(live_); // pad 0 is gone: pad 1 still holds esc
    ++ticks_;
    EXPECT_TRUE(kb_.is_down(key("esc")));
    pads_.begin();
    pads_.end(live_); // and now pad 1
    ++ticks_;
    live_.feed(pc::tick_due(ticks_));
    EXPECT_FALSE(kb_.is_down(key("esc")));
    EXPECT_EQ(log(), "11 down esc\n14 up esc\n");
}

// A button pressed and let go between two ticks (two polls before the
// program had a tick) is down for the next tick, as the saved keys say.
TEST_F(PagePadsTest, AShortPressIsHeldForOneTick) {
    pads_.begin();
    pads_.button(live_, 0, 0, true, 1.0);
    pads_.end(live_);
    pads_.begin();
    pads_.button(live_, 0, 0, false, 0.0);
    pads_.end(live_);
    EXPECT_EQ(live_.next_due(), pc::tick_due(12));
    ++ticks_;
    live_.feed(pc::tick_due(11));
    EXPECT_TRUE(kb_.is_down(key("kp5")));
    ++ticks_;
    live_.feed(pc::tick_due(12));
    EXPECT_FALSE(kb_.is_down(key("kp5")));
    EXPECT_EQ(log(), "11 down kp5\n12 up kp5\n");
}

} // namespace
