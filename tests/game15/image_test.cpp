/*
 * Draws small hand-built image records with put_img and checks what lands in ScrBuf. Each test
 * starts from a patterned background and a snapshot of it, so changed() can name the exact offsets
 * that were overwritten. Pixel 0 must let the background through, and other values must be stored
 * as they are. The later tests pin down how a sprite behaves at the edges: pixels are placed by
 * their running offset, so they wrap sideways onto a neighbouring row, and they are dropped only
 * when that offset falls outside the buffer.
 */
#include "support/fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace game15;

// An image record: w, h, 8 reserved bytes, then the pixels.
std::vector<std::uint8_t> record(std::uint8_t w, std::uint8_t h, std::vector<std::uint8_t> pixels) {
    // The eight reserved bytes keep EEh, which sets them apart from the pixels that start at index
    // 10.
    std::vector<std::uint8_t> r(10 + pixels.size(), 0xEE);
    r[0] = w;
    r[1] = h;
    std::copy(pixels.begin(), pixels.end(), r.begin() + 10);
    return r;
}

std::vector<std::uint8_t> solid(std::uint8_t w, std::uint8_t h, std::uint8_t colour) {
    return record(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, colour));
}

// A background that differs from its neighbours, and holds neither 0 nor
// any colour below 200 or 255 that the tests draw.
std::uint8_t pattern(std::uint32_t i) {
    // Gives 200 to 252: i = 0 is 200, i = 1 is 207, i = 8 is 200 + 56 % 53 = 203. One row down, i
    // + 320, moves the remainder on by 14, so vertical neighbours differ as well.
    return static_cast<std::uint8_t>(200 + i * 7 % 53);
}

class PutImg : public test::MachineTest {
  protected:
    void SetUp() override {
        for (std::uint32_t i = 0; i < kScreenBytes; ++i)
            ScrBuf[i] = pattern(i);
        // Must follow the fill, since changed() compares against this copy.
        before_.assign(ScrBuf, ScrBuf + kScreenBytes);
    }
    // The offsets at which ScrBuf differs from what it held before the test.
    std::vector<std::uint32_t> changed() const {
        // Offsets come out in ascending order, so tests can compare with a literal list. A pixel
        // stored with the value already there would not show up, which is why test colours stay
        // outside 200 to 252.
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < kScreenBytes; ++i)
            if (ScrBuf[i] != before_[i]) out.push_back(i);
        return out;
    }
    std::vector<std::uint8_t> before_;
};

TEST_F(PutImg, TwoByTwoSetsExactlyItsTwoOpaquePixels) {
    const auto img = record(2, 2, {5, 0, 0, 7});
    put_img(10, 20, img.data());
    // 20 * 320 + 10 = 6410 for the first pixel. The last one is a row down and a column right: 21
    // * 320 + 11 = 6731.
    EXPECT_EQ(changed(), (std::vector<std::uint32_t>{6410, 6731}));
    EXPECT_EQ(ScrBuf[6410], 5);
    EXPECT_EQ(ScrBuf[6731], 7);
}

TEST_F(PutImg, RecordsThatDrawNothing) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> img;
    };
    const Case cases[] = {
        {"all pixels 0", record(3, 2, {0, 0, 0, 0, 0, 0})},
        // The pixel bytes after the header are there, but w or h says none.
        {"w = 0", record(0, 4, {9, 9, 9, 9})},
        {"h = 0", record(4, 0, {9, 9, 9, 9})},
        {"w = h = 0", record(0, 0, {9, 9})},
    };
    // ScrBuf is not restored between cases, which works because no case may draw. After one
    // failure the later cases fail too.
    for (const Case& c : cases) {
        put_img(100, 100, c.img.data());
        EXPECT_TRUE(changed().empty()) << c.what;
    }
}

TEST_F(PutImg, OpaquePixelsAreStoredUnchangedAndZeroShowsTheBackground) {
    const auto img = record(3, 2, {1, 0, 255, 0, 128, 0});
    put_img(0, 0, img.data());
    EXPECT_EQ(ScrBuf[0], 1);
    EXPECT_EQ(ScrBuf[1], before_[1]);
    EXPECT_EQ(ScrBuf[2], 255);
    EXPECT_EQ(ScrBuf[320], before_[320]);
    EXPECT_EQ(ScrBuf[321], 128);
    EXPECT_EQ(ScrBuf[322], before_[322]);
    EXPECT_EQ(changed().size(), 3u);
}

TEST_F(PutImg, RowsFollowOneAnotherWithNoGap) {
    // A 3 x 3 record whose pixel (j, i) is 10 * i + j + 1.
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            px.push_back(static_cast<std::uint8_t>(10 * i + j + 1));
    // The temporary record lives until the call has returned, so its data pointer stays valid
    // while put_img reads it.
    put_img(50, 60, record(3, 3, px).data());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(ScrBuf[(60 + i) * 320 + 50 + j], 10 * i + j + 1) << i << "," << j;
    EXPECT_EQ(changed().size(), 9u);
}

TEST_F(PutImg, DrawingTwiceEqualsDrawingOnce) {
    const auto img = record(3, 2, {4, 0, 6, 0, 8, 0});
    put_img(200, 150, img.data());
    // Taken after the first draw, so the second one must leave both the stored pixels and the
    // see-through ones as they are.
    const std::vector<std::uint8_t> once(ScrBuf, ScrBuf + kScreenBytes);
    put_img(200, 150, img.data());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), ScrBuf));
}

TEST_F(PutImg, Width255AtX65EndsAtTheRightEdge) {
    // 65 + 255 = 320, so the last pixel lands in column 319. 255 is also the largest width a byte
    // can hold; read as a signed byte it would be -1.
    put_img(65, 10, solid(255, 1, 3).data());
    for (int x = 65; x < 320; ++x)
        EXPECT_EQ(ScrBuf[10 * 320 + x], 3) << x;
    const auto c = changed();
    ASSERT_EQ(c.size(), 255u);
    EXPECT_EQ(c.front(), 10u * 320 + 65);
    EXPECT_EQ(c.back(), 10u * 320 + 319);
}

TEST_F(PutImg, PastTheRightEdgeWrapsOntoTheNextRow) {
    // The row starts at offset 5 * 320 + 318 = 1918 and runs on to 1921, which is column 1 of row
    // 6.
    put_img(318, 5, record(4, 1, {1, 2, 3, 4}).data());
    EXPECT_EQ(ScrBuf[5 * 320 + 318], 1);
    EXPECT_EQ(ScrBuf[5 * 320 + 319], 2);
    EXPECT_EQ(ScrBuf[6 * 320 + 0], 3);
    EXPECT_EQ(ScrBuf[6 * 320 + 1], 4);
    EXPECT_EQ(changed().size(), 4u);
}

TEST_F(PutImg, PastTheLeftEdgeWrapsOntoTheRowAbove) {
    put_img(-2, 5, record(4, 1, {1, 2, 3, 4}).data());
    EXPECT_EQ(changed(),
              (std::vector<std::uint32_t>{4 * 320 + 318, 4 * 320 + 319, 5 * 320, 5 * 320 + 1}));
    EXPECT_EQ(ScrBuf[4 * 320 + 318], 1);
    EXPECT_EQ(ScrBuf[5 * 320 + 1], 4);
}

// A sprite partly or wholly outside the buffer is drawn only where its
// pixels' offsets lie inside it; nothing beside ScrBuf in real-mode memory
// changes.
TEST_F(PutImg, PixelsOutsideTheBufferAreSkipped) {
    struct Case {
        const char* what;
        std::int16_t x, y;
        std::uint8_t w, h;
        std::vector<std::uint32_t> drawn; // offsets expected to change
    };
    // Lists the offsets of w pixels from column x in both end rows and those between, in the
    // ascending order changed() uses. rows(198, 199, 100, 3) gives 63460 to 63462, then 63780 to
    // 63782.
    auto rows = [](int first_row, int last_row, int x, int w) {
        std::vector<std::uint32_t> v;
        for (int r = first_row; r <= last_row; ++r)
            for (int j = 0; j < w; ++j)
                v.push_back(static_cast<std::uint32_t>(r * 320 + x + j));
        return v;
    };
    // The last case has a row inside the buffer, but its offsets run from 32000 - 32768 = -768 to
    // -514, so nothing is drawn.
    const Case cases[] = {
        {"below the bottom", 100, 198, 3, 4, rows(198, 199, 100, 3)},
        {"above the top", 100, -2, 3, 4, rows(0, 1, 100, 3)},
        {"left of offset 0", -2, 0, 4, 1, {0, 1}},
        {"right of offset 63999", 318, 199, 4, 1, {63998, 63999}},
        // (205 * 320) wraps to 64 in 16 bits; in 32 bits it is past the end.
        {"rows that wrap in 16 bits", 0, 205, 2, 2, {}},
        {"far below", 32767, 32767, 255, 255, {}},
        {"far above", -32768, -32768, 255, 255, {}},
        {"far left on a visible row", -32768, 100, 255, 1, {}},
    };
    pc::RealMemory& mem = m().memory();
    const std::uint32_t scr = pc::linear(ScrBuf_far);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the background back, or pixels of the previous case would count as changed.
        std::memcpy(ScrBuf, before_.data(), kScreenBytes);
        // Guard bytes on both sides of the buffer.
        std::memset(mem.data() + scr - 4096, 0xA5, 4096);
        std::memset(mem.data() + scr + kScreenBytes, 0xA5, 4096);
        put_img(c.x, c.y, solid(c.w, c.h, 9).data());
        EXPECT_EQ(changed(), c.drawn);
        for (std::uint32_t i : c.drawn)
            EXPECT_EQ(ScrBuf[i], 9);
        // Row -2 of the case above the top would start 540 bytes before ScrBuf, well within this
        // guard.
        EXPECT_TRUE(std::all_of(mem.data() + scr - 4096, mem.data() + scr,
                                [](std::uint8_t b) { return b == 0xA5; }));
        EXPECT_TRUE(std::all_of(mem.data() + scr + kScreenBytes,
                                mem.data() + scr + kScreenBytes + 4096,
                                [](std::uint8_t b) { return b == 0xA5; }));
    }
}

} // namespace
