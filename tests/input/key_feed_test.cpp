// The key feed's script: what is left of it as the clock goes on, and a
// new branch that drops it (a page run replayed to a moment, then played
// on with a live key).
#include "input/key_feed.h"

#include <gtest/gtest.h>

namespace {

using pc::tick_due;

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

std::vector<std::uint64_t> ticks_of(const std::vector<host::KeyEvent>& events) {
    std::vector<std::uint64_t> out;
    for (const host::KeyEvent& e : events)
        out.push_back(e.tick);
    return out;
}

TEST(KeyFeed, WhatIsLeftOfTheScriptAndABranchThatDropsIt) {
    pc::Keyboard kb;
    host::KeyLog log;
    host::KeyFeed feed(kb, host::parse_key_script("10 down kp4\n20 up kp4\n30 tap kp7\n", "s"),
                       &log);
    EXPECT_EQ(ticks_of(feed.script_left()), (std::vector<std::uint64_t>{10, 20, 30, 31}));
    // Up to tick 20's cycle: its event is given, the rest is left.
    EXPECT_TRUE(feed.feed_script(tick_due(20)));
    EXPECT_EQ(ticks_of(feed.script_left()), (std::vector<std::uint64_t>{30, 31}));
    EXPECT_EQ(feed.next_script_due(), tick_due(30));
    // A live key at tick 25 drops the rest: the jump never comes.
    feed.drop_script();
    EXPECT_TRUE(feed.script_left().empty());
    EXPECT_EQ(feed.next_script_due(), pc::kNever);
    EXPECT_TRUE(feed.key_down(tick_due(25), key("kp6")));
    EXPECT_FALSE(feed.feed_script(tick_due(40)));
    EXPECT_FALSE(kb.is_down(key("kp7")));
    EXPECT_TRUE(kb.is_down(key("kp6")));
    const std::string& text = log.text();
    EXPECT_EQ(text.substr(text.find('\n') + 1), "10 down kp4\n20 up kp4\n25 down kp6\n");
}

// After a seek, the first live change that the keyboard takes drops the
// script's rest, the events of its own tick with it, and says so once; a
// live event that changes nothing keeps the future.
TEST(KeyFeed, TheFirstLiveChangeStartsANewBranch) {
    pc::Keyboard kb;
    host::KeyLog log;
    host::KeyFeed feed(kb, host::parse_key_script("10 down kp4\n30 up kp4\n30 down kp7\n", "s"),
                       &log);
    int told = 0;
    feed.branch_on_live([&] { ++told; });
    EXPECT_TRUE(feed.feed_script(tick_due(10)));
    EXPECT_FALSE(feed.key_up(tick_due(20), key("kp6"))); // not down: nothing changes
    EXPECT_EQ(told, 0);
    EXPECT_EQ(feed.script_left().size(), 2u);
    EXPECT_TRUE(feed.key_down(tick_due(30), key("kp6")));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(feed.script_left().empty());
    EXPECT_TRUE(feed.key_up(tick_due(31), key("kp6")));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(kb.is_down(key("kp4")));
    EXPECT_FALSE(kb.is_down(key("kp7")));
    const std::string& text = log.text();
    EXPECT_EQ(text.substr(text.find('\n') + 1), "10 down kp4\n30 down kp6\n31 up kp6\n");
}

} // namespace

namespace {

// A script of `n` key events, alternately down and up, one a tick.
std::string events_script(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += std::to_string(i) + (i % 2 ? " up kp4\n" : " down kp4\n");
    return s;
}

} // namespace

// Exactly the bound of key events is a script; one more is not.
TEST(KeyScript, TakesExactlyItsBoundOfEvents) {
    constexpr std::size_t kBound = std::size_t{1} << 20;
    EXPECT_EQ(host::parse_key_script(events_script(kBound), "s.keys").size(), kBound);
    try {
        host::parse_key_script(events_script(kBound + 1), "s.keys");
        FAIL() << "one event past the bound was taken";
    } catch (const host::KeyScriptError& e) {
        EXPECT_STREQ(e.what(), "s.keys:1048577: more than 1048576 key events, more than a key "
                               "script may hold");
    }
}
