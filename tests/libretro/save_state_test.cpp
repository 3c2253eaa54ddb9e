// The save state's format: what is written is read back the same, and a
// session longer than a state holds is not written (the core's refusals of
// damaged states are in core_test.cpp).
#include "libretro/save_state.h"

#include <gtest/gtest.h>

namespace {

using libretro::SaveState;

TEST(CoreStateFormat, ReadsBackWhatItWrote) {
    const SaveState s{
        0xDEADBEEF, 1000, {{3, 0, true}, {3, 70, true}, {9, 0, false}, {1000, 70, false}}};
    std::vector<std::uint8_t> bytes(libretro::kStateBytes, 0xAA);
    ASSERT_TRUE(libretro::encode_state(s, bytes));
    std::string why;
    const std::optional<SaveState> back = libretro::decode_state(bytes, 100, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->content_crc, s.content_crc);
    EXPECT_EQ(back->runs, s.runs);
    ASSERT_EQ(back->changes.size(), s.changes.size());
    for (std::size_t i = 0; i < s.changes.size(); ++i) {
        EXPECT_EQ(back->changes[i].run, s.changes[i].run);
        EXPECT_EQ(back->changes[i].source, s.changes[i].source);
        EXPECT_EQ(back->changes[i].down, s.changes[i].down);
    }
    // Sources past what the reader knows are refused.
    EXPECT_FALSE(libretro::decode_state(bytes, 70, why));
}

TEST(CoreStateFormat, ASessionLongerThanAStateIsNotWritten) {
    std::vector<std::uint8_t> bytes(libretro::kStateBytes);
    SaveState days{0, libretro::kMaxRuns + 1, {}};
    EXPECT_FALSE(libretro::encode_state(days, bytes));
    SaveState busy{0, libretro::kMaxRuns, {}};
    for (std::size_t i = 0; i <= libretro::kMaxChanges; ++i)
        busy.changes.push_back({static_cast<std::uint32_t>(i + 1), 0, i % 2 == 0});
    EXPECT_FALSE(libretro::encode_state(busy, bytes));
    busy.changes.pop_back();
    EXPECT_TRUE(libretro::encode_state(busy, bytes));
    std::vector<std::uint8_t> small(libretro::kStateBytes - 1);
    EXPECT_FALSE(libretro::encode_state(SaveState{}, small));
}

} // namespace
