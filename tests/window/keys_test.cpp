#include "input/key_feed.h"

#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using pc::kTickCycles;
using pc::tick_due;

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

std::vector<input::KeyEvent> script(const std::string& text) {
    return input::parse_key_script(text, "script");
}

TEST(ScriptTick, IsTheTicksDueBeforeTheEventPlusOne) {
    EXPECT_EQ(input::script_tick(0), 0u);
    EXPECT_EQ(input::script_tick(1), 1u);               // before tick 1
    EXPECT_EQ(input::script_tick(tick_due(1)), 1u);     // at tick 1: keys come first
    EXPECT_EQ(input::script_tick(tick_due(1) + 1), 2u); // after tick 1
    EXPECT_EQ(input::script_tick(tick_due(41) - 7), 41u);
}

TEST(KeyFeed, GivesScriptEventsOnlyWhenTheirTimeComes) {
    pc::Keyboard kb;
    input::KeyFeed feed(kb, script("3 down kp4\n5 up kp4\n"));
    EXPECT_EQ(feed.next_script_due(), tick_due(3));
    EXPECT_FALSE(feed.feed_script(tick_due(3) - 1));
    EXPECT_EQ(kb.next_due(), pc::kNever);
    EXPECT_TRUE(feed.feed_script(tick_due(4)));
    // Given at its own cycle, not at the clock's.
    EXPECT_EQ(kb.next_due(), tick_due(3));
    EXPECT_TRUE(kb.is_down(key("kp4")));
    EXPECT_EQ(feed.next_script_due(), tick_due(5));
    EXPECT_TRUE(feed.feed_script(tick_due(9)));
    EXPECT_FALSE(kb.is_down(key("kp4")));
    EXPECT_EQ(feed.next_script_due(), pc::kNever);
}

// A live key at a later cycle than a script event that is due but not yet
// fed: the script event goes to the keyboard first, at its own cycle.
TEST(KeyFeed, MergesLiveAndScriptEventsInTimeOrder) {
    pc::Keyboard kb;
    input::KeyFeed feed(kb, script("2 down esc\n"));
    feed.key_down(tick_due(2) + 100, key("kp6"));
    EXPECT_EQ(kb.next_due(), tick_due(2));
    EXPECT_TRUE(kb.is_down(key("esc")));
    EXPECT_TRUE(kb.is_down(key("kp6")));
    EXPECT_EQ(feed.next_script_due(), pc::kNever);
}

TEST(KeyFeed, TakesOnlyChangesAndReleasesAllOnFocusLoss) {
    pc::Keyboard kb;
    input::KeyFeed feed(kb, {});
    EXPECT_TRUE(feed.key_down(10, key("kp7")));
    EXPECT_FALSE(feed.key_down(20, key("sc:47"))); // the same key
    EXPECT_FALSE(feed.key_up(30, key("kp4")));     // not down
    EXPECT_TRUE(feed.key_down(40, key("left")));
    EXPECT_TRUE(feed.any_down());
    feed.release_all(50);
    EXPECT_FALSE(feed.any_down());
    EXPECT_FALSE(kb.is_down(key("kp7")));
    EXPECT_FALSE(kb.is_down(key("left")));
    EXPECT_TRUE(feed.key_down(60, key("kp7")));
}

// The log of a live session is a key script that parse_key_script takes,
// with every event at its tick, script events included.
TEST(KeyLog, WritesAValidScriptOfEveryChange) {
    test::TempDir dir;
    const auto path = dir.path() / "keys.txt";
    {
        pc::Keyboard kb;
        input::KeyLog log(path);
        input::KeyFeed feed(kb, script("4 tap kp5\n"), &log);
        feed.key_down(tick_due(2) + 5, key("kp4"));
        feed.key_down(tick_due(2) + 9, key("kp4")); // ignored: already down
        feed.key_up(tick_due(3), key("kp4"));
        feed.feed_script(tick_due(6));
        feed.key_down(tick_due(7) + 1, key("sc:E01D")); // right Ctrl, by raw code
        feed.key_down(tick_due(7) + 2, key("home"));
        feed.release_all(tick_due(9) + 3);
        EXPECT_FALSE(std::filesystem::exists(path)); // not before it is complete
        log.finish();
    }
    const std::string text = test::read_file(path);
    EXPECT_EQ(text, "# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n"
                    "3 down kp4\n"
                    "3 up kp4\n"
                    "4 down kp5\n"
                    "5 up kp5\n"
                    "8 down sc:E01D\n"
                    "8 down home\n"
                    "10 up sc:E01D\n"
                    "10 up home\n");
    const auto events = input::parse_key_script(text, "keys.txt");
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].tick, 3u);
    EXPECT_TRUE(events[0].down);
}

// Kept in memory (the browser page's Save keys), the log is the same text,
// whole at every moment.
TEST(KeyLog, InMemoryHoldsTheSameScriptSoFar) {
    test::TempDir dir;
    const auto path = dir.path() / "keys.txt";
    input::KeyLog memory;
    {
        pc::Keyboard kb_file;
        pc::Keyboard kb_memory;
        input::KeyLog file(path);
        input::KeyFeed to_file(kb_file, script("2 tap kp7\n"), &file);
        input::KeyFeed to_memory(kb_memory, script("2 tap kp7\n"), &memory);
        for (input::KeyFeed* feed : {&to_file, &to_memory}) {
            feed->key_down(tick_due(4) + 1, key("kp4"));
            feed->release_all(tick_due(6) + 2);
        }
        EXPECT_EQ(memory.text(),
                  "# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n"
                  "2 down kp7\n"
                  "3 up kp7\n"
                  "5 down kp4\n"
                  "7 up kp4\n");
        to_memory.key_down(tick_due(9), key("esc"));
        memory.finish();
        file.finish();
    }
    const std::string text = test::read_file(path);
    EXPECT_EQ(memory.text(), text + "9 down esc\n");
    EXPECT_EQ(input::parse_key_script(memory.text(), "keys.txt").size(), 5u);
}

TEST(KeyLog, UnwritablePlaceFailsAtOnce) {
    EXPECT_THROW(input::KeyLog("/nonexistent-folder/keys.txt"), record::OutputError);
}

} // namespace
