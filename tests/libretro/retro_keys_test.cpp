// The core's input tables: the keyboard plays every key of the PC keyboard
// (each named key once, and the ISO key as the window has it), and the
// RetroPad's buttons play the keys of the contract through the pad table.
#include "libretro/retro_keys.h"

#include <gtest/gtest.h>

#include <libretro.h>

#include <map>
#include <set>

namespace {

TEST(CoreKeys, TheKeyboardPlaysEveryPcKeyOnce) {
    std::map<const pc::KeyDef*, int> played;
    std::set<unsigned> codes;
    for (const libretro::KeyboardKey& k : libretro::keyboard_keys()) {
        ASSERT_NE(k.key, nullptr) << "RETROK " << k.code;
        ++played[k.key];
        EXPECT_TRUE(codes.insert(k.code).second) << "RETROK " << k.code << " twice";
    }
    for (const pc::KeyDef& k : pc::key_table())
        EXPECT_EQ(played[&k], 1) << k.name;
    EXPECT_EQ(played[pc::key_by_name("sc:56")], 1);
    EXPECT_EQ(played.size(), pc::key_table().size() + 1);
}

TEST(CoreKeys, ThePadsButtonsPlayTheContractsKeys) {
    const std::map<unsigned, std::string> expected = {
        {RETRO_DEVICE_ID_JOYPAD_LEFT, "kp4"},  {RETRO_DEVICE_ID_JOYPAD_RIGHT, "kp6"},
        {RETRO_DEVICE_ID_JOYPAD_UP, "kp7"},    {RETRO_DEVICE_ID_JOYPAD_A, "kp7"},
        {RETRO_DEVICE_ID_JOYPAD_B, "kp5"},     {RETRO_DEVICE_ID_JOYPAD_START, "esc"},
        {RETRO_DEVICE_ID_JOYPAD_SELECT, "esc"}};
    std::map<unsigned, std::string> plays;
    for (const libretro::PadButton& b : libretro::pad_buttons()) {
        const pc::KeyDef* key = host::pad_key(b.control);
        ASSERT_NE(key, nullptr) << b.what;
        plays[b.id] = std::string(key->name);
    }
    EXPECT_EQ(plays, expected);
}

} // namespace
