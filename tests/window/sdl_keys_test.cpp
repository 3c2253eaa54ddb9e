// The window's scancode table: every key of the PC keyboard by its SDL2
// scancode, and the scancodes without a named key of their own.
#include "window/sdl_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const pc::KeyDef& key(std::string_view name) {
    return *pc::key_by_name(name);
}

// Each named key has one scancode of its own and is found again by it.
TEST(SdlKeys, EveryKeyRoundTripsThroughItsScancode) {
    std::set<int> seen;
    for (const pc::KeyDef& k : pc::key_table()) {
        SCOPED_TRACE(std::string(k.name));
        const int sc = window::sdl_scancode(k);
        EXPECT_NE(sc, 0);
        EXPECT_EQ(window::key_by_sdl(sc), &k);
        EXPECT_TRUE(seen.insert(sc).second);
    }
}

TEST(SdlKeys, KeysHaveTheirUsbUsage) {
    const struct {
        const char* name;
        int sdl;
    } cases[] = {
        {"esc", 41},     {"kp7", 95},   {"kp4", 92},    {"kp5", 93},     {"kp6", 94},
        {"kp0", 98},     {"kpdot", 99}, {"kpstar", 85}, {"home", 74},    {"left", 80},
        {"right", 79},   {"up", 82},    {"del", 76},    {"kpenter", 88}, {"kpslash", 84},
        {"rctrl", 228},  {"ralt", 230}, {"lwin", 227},  {"menu", 101},   {"a", 4},
        {"q", 20},       {"z", 29},     {"1", 30},      {"0", 39},       {"backquote", 53},
        {"f10", 67},     {"f11", 68},   {"f12", 69},    {"lshift", 225}, {"rshift", 229},
        {"numlock", 83}, {"prtsc", 70}, {"pause", 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window::sdl_scancode(key(c.name)), c.sdl);
        EXPECT_EQ(window::key_by_sdl(c.sdl), &key(c.name));
    }
}

TEST(SdlKeys, ScancodesWithoutANamedKey) {
    EXPECT_EQ(window::key_by_sdl(0), nullptr);
    EXPECT_EQ(window::key_by_sdl(-1), nullptr);
    EXPECT_EQ(window::key_by_sdl(1000), nullptr);
    EXPECT_EQ(window::key_by_sdl(50), &key("backslash"));         // NONUSHASH
    EXPECT_EQ(window::key_by_sdl(100), pc::key_by_name("sc:56")); // NONUSBACKSLASH
    EXPECT_EQ(window::sdl_scancode(*pc::key_by_name("sc:56")), 0);
}

} // namespace
