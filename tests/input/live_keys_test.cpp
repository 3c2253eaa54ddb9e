/*
 * Checks how host input becomes PC keys: the map from host key to PC key with its defaults and
 * HOST=PC specs, the fixed choice of a key for a pad control, and the tracking of which sources
 * hold a key down. The map tests go through two helpers that turn script names into key
 * definitions and back, so the expectations read as plain names.
 */
#include "input/live_keys.h"

#include <gtest/gtest.h>

namespace {

// The name must be in the key table, because the lookup's result is dereferenced as it comes.
const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

std::string mapped(const input::KeyMap& m, std::string_view host_key) {
    return pc::key_script_name(m.apply(key(host_key)));
}

TEST(KeyMap, DefaultGivesLaptopsTheKeypadActs) {
    const input::KeyMap m;
    EXPECT_EQ(mapped(m, "up"), "kp7");
    EXPECT_EQ(mapped(m, "down"), "kp5");
    EXPECT_EQ(mapped(m, "left"), "left"); // the program reads it itself
    EXPECT_EQ(mapped(m, "kp4"), "kp4");
}

TEST(KeyMap, AddReplacesAndNoneTurnsTheDefaultOff) {
    input::KeyMap m;
    // add() returns an error text on failure, so a false result means the spec was accepted.
    EXPECT_FALSE(m.add("up=kp5"));
    EXPECT_FALSE(m.add("x=esc"));
    EXPECT_FALSE(m.add("sc:E048=kp4")); // up again, by its raw name
    EXPECT_EQ(mapped(m, "up"), "kp4");
    EXPECT_EQ(mapped(m, "x"), "esc");
    // This empties the whole map, the added x=esc as well as the defaults, so a key then maps to
    // itself.
    EXPECT_FALSE(m.add("none"));
    EXPECT_EQ(mapped(m, "up"), "up");
    EXPECT_EQ(mapped(m, "down"), "down");
    EXPECT_TRUE(m.pairs().empty());
}

TEST(KeyMap, BadSpecsSayWhy) {
    input::KeyMap m;
    const struct {
        const char* mapping;
        const char* why;
    } cases[] = {{"up", "'up' is not HOST=PC (or none)"},
                 {"bogus=kp4", "unknown key 'bogus'"},
                 {"up=", "unknown key ''"},
                 {"=kp4", "unknown key ''"},
                 {"up=kp77", "unknown key 'kp77'"}};
    // One map takes all the bad specs in turn, so the check after the loop also shows that "up=",
    // whose host half is valid, left the default for up alone.
    for (const auto& c : cases) {
        const auto err = m.add(c.mapping);
        ASSERT_TRUE(err) << c.mapping;
        EXPECT_EQ(*err, c.why);
    }
    EXPECT_EQ(mapped(m, "up"), "kp7"); // nothing changed
}

TEST(PadKeys, EveryActHasAControl) {
    using input::PadControl;
    const struct {
        PadControl c;
        const char* key;
    } cases[] = {{PadControl::DpadLeft, "kp4"},  {PadControl::StickLeft, "kp4"},
                 {PadControl::DpadRight, "kp6"}, {PadControl::StickRight, "kp6"},
                 {PadControl::South, "kp5"},     {PadControl::East, "kp7"},
                 {PadControl::DpadUp, "kp7"},    {PadControl::Start, "esc"},
                 {PadControl::Back, "esc"}};
    for (const auto& c : cases) {
        const pc::KeyDef* k = input::pad_key(c.c);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(pc::key_script_name(*k), c.key);
    }
    // Null is a valid answer: these controls play no key.
    EXPECT_EQ(input::pad_key(PadControl::DpadDown), nullptr);
    EXPECT_EQ(input::pad_key(PadControl::North), nullptr);
}

TEST(HeldKeys, AKeyHeldFromTwoPlacesGoesUpWhenBothLetGo) {
    input::HeldKeys held;
    EXPECT_TRUE(held.press(key("kp7"), 1));  // keypad 7 itself
    EXPECT_FALSE(held.press(key("kp7"), 2)); // the Up arrow mapped to it
    EXPECT_FALSE(held.press(key("kp7"), 2)); // the same source again
    // Source 2 still holds the key, so it stays down; only the last holder's release reports true.
    EXPECT_FALSE(held.release(key("kp7"), 1));
    EXPECT_FALSE(held.release(key("kp7"), 3)); // never pressed it
    EXPECT_TRUE(held.release(key("kp7"), 2));
    EXPECT_FALSE(held.release(key("kp7"), 2)); // already up
    EXPECT_TRUE(held.press(key("kp7"), 2));
    // Source 2 is still holding here; once forgotten, a press from source 1 counts as the first
    // again.
    held.clear();
    EXPECT_TRUE(held.press(key("kp7"), 1));
}

} // namespace
