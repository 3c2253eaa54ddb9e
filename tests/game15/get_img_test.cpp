#include "support/fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace game15;

constexpr std::uint8_t kUntouched = 0xCC;

// Cuts rectangles out of the game's 500 KB block, whose every byte holds a
// pattern of its offset (page 0 included; 0 occurs in it).
class GetImg : public test::MachineTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(run([] { game_xms(500); }), std::nullopt);
        xms_ptr = kActAreaStart;
        std::vector<std::uint8_t>& b = block(XMS_xp);
        ASSERT_EQ(b.size(), 512000u);
        for (std::uint32_t i = 0; i < b.size(); ++i)
            b[i] = page_byte(i);
        buf_ = pc::far_to_host(pc::make_far(pc::kFreeSeg, 0), kBufBytes);
        ASSERT_NE(buf_, nullptr);
        std::memset(buf_, kUntouched, kBufBytes);
    }
    static std::uint8_t page_byte(std::uint32_t offset) {
        return static_cast<std::uint8_t>((offset * 13 + offset / 320) % 256);
    }
    // The byte at (x, y) of page `frame`.
    static std::uint8_t at(int frame, int x, int y) {
        return page_byte(static_cast<std::uint32_t>(frame * 64000 + y * 320 + x));
    }
    bool untouched_from(std::size_t first, std::size_t last) const {
        return std::all_of(buf_ + first, buf_ + last,
                           [](std::uint8_t b) { return b == kUntouched; });
    }

    static constexpr std::size_t kBufBytes = 70000;
    std::uint8_t* buf_ = nullptr; // in free conventional memory
};

TEST_F(GetImg, RecordHoldsTheRectangleAndTheRowMovesAreLBytes) {
    struct Case {
        int x, y;
        std::uint8_t xs, ys;
        std::size_t L;
    };
    const Case cases[] = {
        {20, 30, 15, 4, 16}, {20, 30, 16, 4, 32},   {70, 10, 250, 5, 256},
        {0, 0, 1, 1, 16},    {305, 199, 15, 1, 16}, {0, 0, 255, 200, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "xs " << int(c.xs) << " ys " << int(c.ys));
        std::memset(buf_, kUntouched, kBufBytes);
        get_img(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), c.xs, c.ys, buf_,
                0);
        EXPECT_EQ(xms_error, 0);
        EXPECT_EQ(buf_[0], c.xs);
        EXPECT_EQ(buf_[1], c.ys);
        EXPECT_TRUE(untouched_from(2, 10)) << "reserved bytes";
        for (int i = 0; i < c.ys; ++i)
            for (int j = 0; j < c.xs; ++j)
                ASSERT_EQ(buf_[10 + i * c.xs + j], at(0, c.x + j, c.y + i)) << i << "," << j;
        // The last row's move carries L - xs page bytes past the record into
        // the capture room, and nothing further.
        const std::size_t last_row = 10 + static_cast<std::size_t>(c.xs) * (c.ys - 1);
        for (std::size_t t = c.xs; t < c.L; ++t)
            EXPECT_EQ(buf_[last_row + t],
                      page_byte(static_cast<std::uint32_t>((c.y + c.ys - 1) * 320 + c.x + t)))
                << t;
        EXPECT_TRUE(untouched_from(last_row + c.L, last_row + c.L + 300));
    }
}

TEST_F(GetImg, NoRowsWritesOnlyTheSizes) {
    get_img(10, 10, 40, 0, buf_, 0);
    EXPECT_EQ(buf_[0], 40);
    EXPECT_EQ(buf_[1], 0);
    EXPECT_TRUE(untouched_from(2, kBufBytes));
}

TEST_F(GetImg, WidthZeroMovesSixteenBytesPerRowAllToOffsetTen) {
    get_img(100, 50, 0, 3, buf_, 0);
    EXPECT_EQ(buf_[0], 0);
    EXPECT_EQ(buf_[1], 3);
    EXPECT_TRUE(untouched_from(2, 10));
    // The third move wins.
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(buf_[10 + t], at(0, 100 + t, 52)) << t;
    EXPECT_TRUE(untouched_from(26, 1000));
}

TEST_F(GetImg, FrameSelectsThePage) {
    get_img(5, 6, 7, 2, buf_, 1);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(buf_[10 + i * 7 + j], at(1, 5 + j, 6 + i));
}

TEST_F(GetImg, CutFromPageZeroAndDrawnBackLeavesTheBufferUnchanged) {
    std::copy(block(XMS_xp).begin(), block(XMS_xp).begin() + kScreenBytes, ScrBuf);
    const std::vector<std::uint8_t> page(ScrBuf, ScrBuf + kScreenBytes);
    get_img(33, 44, 100, 60, buf_, 0);
    put_img(33, 44, buf_);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), ScrBuf));
    // And the record was not empty: drawn elsewhere it changes the buffer.
    put_img(150, 100, buf_);
    EXPECT_FALSE(std::equal(page.begin(), page.end(), ScrBuf));
}

TEST_F(GetImg, ARowPastTheBlocksEndFailsAloneAndLeavesItsPlace) {
    // Page 7 ends at the block's end (512000): row 199 from column 300 plus
    // 32 bytes reaches 12 bytes past it.
    get_img(300, 197, 20, 3, buf_, 7);
    EXPECT_EQ(xms_error, pc::xms_code::kBadLength);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(buf_[10 + i * 20 + j], at(7, 300 + j, 197 + i));
    // Row 2's place holds only row 1's 12 extra bytes (page 7, row 199 from
    // column 0); the rest of it is as it was.
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(buf_[50 + t], at(7, t, 199)) << t;
    EXPECT_TRUE(untouched_from(62, 1000));
}

TEST_F(GetImg, AFailedRowDoesNotStopTheRowsAfterIt) {
    // Row 0 starts 10 bytes before the block: refused; rows 1 and 2 are
    // moved (from the end of page rows 0 and 1).
    get_img(-10, 0, 8, 3, buf_, 0);
    EXPECT_EQ(xms_error, 0); // the last move succeeded
    EXPECT_TRUE(untouched_from(10, 18));
    for (int i = 1; i < 3; ++i)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(buf_[10 + i * 8 + j], at(0, 310 + j, i - 1));

    std::memset(buf_, kUntouched, kBufBytes);
    get_img(-10, 0, 8, 1, buf_, 0);
    EXPECT_EQ(xms_error, pc::xms_code::kBadSourceOffset);
    EXPECT_TRUE(untouched_from(2, kBufBytes));
}

TEST_F(GetImg, ABufferOutsideRealModeMemoryIsNeverWrittenPastItsSizes) {
    std::vector<std::uint8_t> host(10 + 4 * 16 + 32, kUntouched);
    pc::RealMemory& mem = m().memory();
    const std::uint32_t stack = pc::kStackSeg * 16u; // the move structures go there
    const std::vector<std::uint8_t> before(mem.data(), mem.data() + stack);

    get_img(10, 10, 16, 4, host.data(), 0);
    EXPECT_EQ(xms_error, pc::xms_code::kBadLength);
    EXPECT_EQ(host[0], 16);
    EXPECT_EQ(host[1], 4);
    EXPECT_TRUE(
        std::all_of(host.begin() + 2, host.end(), [](std::uint8_t b) { return b == kUntouched; }));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), mem.data()));
}

TEST_F(GetImg, RowsWhosePlacePassesTheEndOfRealModeMemoryFail) {
    // A record 40 bytes before the end of the first megabyte: rows 0 and 1
    // (16 bytes at offsets 10 and 18) fit, rows 2 and 3 do not.
    std::uint8_t* img = pc::far_to_host(pc::make_far(0xFFFD, 0x8), 40);
    ASSERT_NE(img, nullptr);
    std::memset(img, kUntouched, 40);
    get_img(1, 2, 8, 4, img, 0);
    EXPECT_EQ(xms_error, pc::xms_code::kBadLength);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(img[10 + i * 8 + j], at(0, 1 + j, 2 + i));
    EXPECT_TRUE(std::all_of(img + 34, img + 40, [](std::uint8_t b) { return b == kUntouched; }));
}

} // namespace
