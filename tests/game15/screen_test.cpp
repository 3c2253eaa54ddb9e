/*
 * Draws into the off-screen buffer ScrBuf and loads palettes through interrupt 10h on an emulated
 * machine, then checks what arrived. The fixture enters mode 13h before a test body runs. Drawing
 * tests compare the set of non-zero ScrBuf offsets with the expected set, and read video memory
 * separately to show that drawing does not reach it before a copy. Palette tests read the DAC
 * back, and two of them first put a spy in front of the BIOS handler to see the registers of the
 * call.
 */
#include "support/fixture.h"
#include "support/pcx_writer.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using namespace game15;

class Screen : public test::MachineTest {
  protected:
    void SetUp() override { init_256(); }

    const std::uint8_t* video() { return pc::far_to_host(Scr, kScreenBytes); }
    bool video_blank() {
        return std::all_of(video(), video() + kScreenBytes, [](std::uint8_t b) { return b == 0; });
    }
    // The offsets of ScrBuf that are not 0.
    std::set<std::int32_t> drawn() {
        // Colour 0 cannot be told from an untouched byte, so callers must draw with a non-zero
        // colour into a cleared ScrBuf. The set comparison then catches stray pixels as well as
        // absent ones.
        std::set<std::int32_t> s;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(kScreenBytes); ++i)
            if (ScrBuf[i] != 0) s.insert(i);
        return s;
    }
    // Does no range check, so x and y must be on the screen for the result to name that pixel:
    // at(10, 20) is 20 * 320 + 10 = 6410.
    static std::int32_t at(int x, int y) { return y * 320 + x; }
};

TEST_F(Screen, ScrPointsAtVideoMemoryFromProgramStart) {
    EXPECT_EQ(Scr, pc::make_far(0xA000, 0));
}

TEST_F(Screen, InitAndCloseSwitchModes) {
    EXPECT_EQ(m().vga().mode(), 0x13);
    EXPECT_EQ(m().vga().dac(), pc::default_vga_palette());
    close_256();
    EXPECT_EQ(m().vga().mode(), 0x03);
    // 0x0720 is a space (20h) with attribute 07h, grey on black, which is what a cell of a cleared
    // text page holds.
    EXPECT_EQ(pc::peek(pc::kTextSeg, 0), 0x0720);
    init_256();
    EXPECT_EQ(m().vga().mode(), 0x13);
}

TEST_F(Screen, PutPixelWritesScrBufAtYTimes320PlusX) {
    struct Case {
        int x, y;
        std::int32_t offset;
    };
    // What counts is the combined offset, not x and y on their own: {-320, 200} gives 200 * 320 -
    // 320 = 63680, which is inside the 64000 bytes although both coordinates are off the screen.
    const Case cases[] = {
        {0, 0, 0},         {319, 199, 63999},
        {320, 0, 320},                         // past the right edge: the first pixel of row 1
        {-1, 1, 319},                          // left of the edge: the last pixel of row 0
        {5, 3, 965},       {-320, 200, 63680}, // still inside ScrBuf
        {32000, 0, 32000}, {-319, 200, 63681},
    };
    // Taken before the drawing and compared after it, to show that put_pixel leaves the video side
    // untouched.
    const std::uint64_t generation = m().vga().generation();
    for (const Case& c : cases) {
        // Without this clearing, the pixel of the previous case would still be in the set.
        std::memset(ScrBuf, 0, kScreenBytes);
        put_pixel(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 0x9C);
        EXPECT_EQ(drawn(), std::set<std::int32_t>{c.offset}) << c.x << "," << c.y;
        EXPECT_EQ(ScrBuf[c.offset], 0x9C);
    }
    // Video memory sees none of it until ScrBuf is copied.
    put_pixel(0, 0, 0x11);
    put_pixel(319, 199, 0x22);
    EXPECT_TRUE(video_blank());
    EXPECT_EQ(m().vga().generation(), generation);
    pc::_fmemcpy(Scr, ScrBuf_far, kScreenBytes);
    EXPECT_EQ(video()[0], 0x11);
    EXPECT_EQ(video()[63999], 0x22);
}

TEST_F(Screen, PutPixelOutsideScrBufIsDropped) {
    // Guard bytes on both sides of ScrBuf in real-mode memory.
    std::uint8_t* before = ScrBuf - 16;
    // The guards touch the buffer on both sides, so a miss by one byte shows: (0, 200) has offset
    // 64000, the first byte of this guard, and (-1, 0) has offset -1, the last byte of the other.
    std::uint8_t* after = ScrBuf + kScreenBytes;
    std::memset(before, 0xEE, 16);
    std::memset(after, 0xEE, 16);
    const int cases[][2] = {{0, 200},     {-1, 0},      {64000, 0},      {0, -1},
                            {319, 200},   {-32768, 0},  {32767, 32767},  {-32768, -32768},
                            {32767, 199}, {-320, -200}, {100, 32767 / 2}};
    for (const auto& c : cases) {
        // 64000 does not fit in 16 bits and arrives as -1536. The offset itself needs more than 16
        // bits: (32767, 32767) gives 10518207, whose low 16 bits are 32447, so a truncated sum
        // would land inside ScrBuf.
        put_pixel(static_cast<std::int16_t>(c[0]), static_cast<std::int16_t>(c[1]), 0x77);
        EXPECT_TRUE(drawn().empty()) << c[0] << "," << c[1];
    }
    EXPECT_TRUE(std::all_of(before, before + 16, [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::all_of(after, after + 16, [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(Screen, RectDrawsTheOutlineInEitherCornerOrder) {
    // Ten pixels of a box 4 wide and 3 high. The inner pixels (11, 21) and (12, 21) are left out,
    // so a filled rectangle would fail.
    const std::set<std::int32_t> box = {
        at(10, 20), at(11, 20), at(12, 20), at(13, 20), // top
        at(10, 22), at(11, 22), at(12, 22), at(13, 22), // bottom
        at(10, 21), at(13, 21),                         // sides
    };
    const std::set<std::int32_t> column = {at(5, 5), at(5, 6), at(5, 7), at(5, 8), at(5, 9)};
    struct Case {
        int x, y, xx, yy;
        std::set<std::int32_t> pixels;
    };
    // The last two cases follow from the offsets. For {-2, -1, 1, 0} the top row has offsets -322
    // to -319 and vanishes, while the bottom row has -2 to 1 and keeps 0 and 1. For {-2, 0, 1, 1}
    // the bottom row has 318 to 321, so its left part shows at the end of row 0.
    const Case cases[] = {
        {10, 20, 13, 22, box},
        {13, 22, 10, 20, box},
        {13, 20, 10, 22, box},
        {10, 22, 13, 20, box},
        {5, 5, 5, 9, column},
        {5, 9, 5, 5, column},
        {2, 4, 6, 4, {at(2, 4), at(3, 4), at(4, 4), at(5, 4), at(6, 4)}},
        {7, 7, 7, 7, {at(7, 7)}},
        // No clipping: the right edge of this one lands on the next rows.
        {318, 0, 321, 1, {318, 319, 320, 321, 638, 639, 640, 641}},
        // Pixels whose offsets fall outside ScrBuf are dropped.
        {-2, -1, 1, 0, {0, 1}},
        {-2, 0, 1, 1, {0, 1, 318, 319, 320, 321}},
    };
    for (const Case& c : cases) {
        std::memset(ScrBuf, 0, kScreenBytes);
        rect(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
             static_cast<std::int16_t>(c.xx), static_cast<std::int16_t>(c.yy), 0x2A);
        EXPECT_EQ(drawn(), c.pixels) << c.x << "," << c.y << " - " << c.xx << "," << c.yy;
        // drawn() tells only that a byte is not 0, so the colour is checked separately.
        for (std::int32_t p : c.pixels)
            EXPECT_EQ(ScrBuf[p], 0x2A);
    }
    EXPECT_TRUE(video_blank());
}

TEST_F(Screen, RectAcrossTheWholeCoordinateRangeStaysInside) {
    std::uint8_t* after = ScrBuf + kScreenBytes;
    std::memset(after, 0xEE, 16);
    // The corners are the limits of a 16-bit integer. A 16-bit counter that runs while it is <=
    // 32767 would wrap and not end, so returning from this call is part of the test.
    rect(-32768, -32768, 32767, 32767, 5);
    // Only the edges that pass through the screen land in ScrBuf, and
    // nothing lands beyond it.
    EXPECT_TRUE(std::all_of(after, after + 16, [](std::uint8_t b) { return b == 0xEE; }));
    // The left edge has offsets y * 320 - 32768, inside ScrBuf for y from 103 to 302. The right
    // edge, y * 320 + 32767, is inside for y from -102 to 97. The top and bottom edges lie
    // millions of bytes away.
    EXPECT_FALSE(drawn().empty());
}

// Counts the calls of interrupt 10h and remembers the registers of the last
// one, then hands them on to the BIOS.
struct Int10Spy {
    static inline int calls = 0;
    static inline pc::Regs last{};
    static inline pc::FarPtr bios = 0;
    static void handler(pc::Regs& r) {
        ++calls;
        // Copied before the BIOS runs, so the tests see what the caller passed and not what the
        // BIOS left in the registers.
        last = r;
        pc::machine().call(bios, r);
    }
    // The old vector must be read before the new one is set. Otherwise, or on a second install
    // over the first, bios would be the spy itself and handler would call itself without end.
    // Install after init_256, so that its mode switch is not counted.
    static void install() {
        calls = 0;
        bios = pc::getvect(0x10);
        pc::setvect(0x10, pc::machine().code_address(handler, pc::kProgramCodeSeg));
    }
};

TEST_F(Screen, SetPalLoadsAll256RegistersInOneCall) {
    ColorRegister table[256];
    // All values fit the DAC's range of 0 to 63. Entry 200 is red 8, green 55, blue 50. Red and
    // blue together differ for every i, so a shifted or swapped entry shows.
    for (int i = 0; i < 256; ++i)
        table[i] = {static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>(63 - (i & 63)),
                    static_cast<std::uint8_t>(i >> 2)};
    Int10Spy::install();
    set_pal(table);
    EXPECT_EQ(Int10Spy::calls, 1);
    // Function 1012h loads a block of DAC registers: BX is the first register, CX the count and
    // ES:DX the table.
    EXPECT_EQ(Int10Spy::last.ax, 0x1012);
    EXPECT_EQ(Int10Spy::last.bx, 0);
    EXPECT_EQ(Int10Spy::last.cx, 256);
    // The table is on the host's stack: it goes through the transfer buffer.
    EXPECT_EQ(pc::make_far(Int10Spy::last.es, Int10Spy::last.dx),
              pc::make_far(pc::kTransferSeg, 0));
    for (int i = 0; i < 256; ++i) {
        const pc::DacEntry& d = m().vga().dac()[i];
        EXPECT_EQ(d, (pc::DacEntry{table[i].red, table[i].green, table[i].blue})) << i;
    }
}

TEST_F(Screen, SetPalHandsATableInRealModeMemoryByItsAddress) {
    auto* table = reinterpret_cast<ColorRegister*>(Buf2nd + 6);
    for (int i = 0; i < 256; ++i)
        table[i] = {static_cast<std::uint8_t>(i % 64), 1, static_cast<std::uint8_t>(i / 4)};
    // A stale transfer buffer must not be what the BIOS reads.
    std::memset(pc::far_to_host(pc::make_far(pc::kTransferSeg, 0), 768), 0x3F, 768);
    Int10Spy::install();
    set_pal(table);
    EXPECT_EQ(Int10Spy::calls, 1);
    // Different segment and offset pairs can name the same byte, so the linear addresses are
    // compared.
    EXPECT_EQ(pc::linear(pc::make_far(Int10Spy::last.es, Int10Spy::last.dx)),
              pc::linear(Buf2nd_far) + 6);
    // Had the BIOS read the transfer buffer, this entry would be 63, 63, 63.
    EXPECT_EQ(m().vga().dac()[0], (pc::DacEntry{0, 1, 0}));
    EXPECT_EQ(m().vga().dac()[255], (pc::DacEntry{63, 1, 63}));
}

TEST_F(Screen, SetPltShiftsP256InPlaceOnEveryCall) {
    const test::Bytes file_palette = test::test_palette();
    p256.ExtendPalette = 12;
    std::memcpy(p256.Palette, file_palette.data(), 768);
    p256.Palette[9] = {255, 128, 3};

    set_plt();
    // Bytes of 8 bits become 6 bits by a shift of 2: 255 gives 63, 128 gives 32 and 3 gives 0.
    EXPECT_EQ(m().vga().dac()[9], (pc::DacEntry{63, 32, 0}));
    EXPECT_EQ(p256.Palette[9].red, 63);
    EXPECT_EQ(p256.Palette[9].green, 32);
    EXPECT_EQ(p256.Palette[9].blue, 0);
    for (int i = 0; i < 256; ++i) {
        // Entry 9 was overwritten above and no longer matches file_palette.
        if (i == 9) continue;
        const pc::DacEntry want{static_cast<std::uint8_t>(file_palette[3 * i] >> 2),
                                static_cast<std::uint8_t>(file_palette[3 * i + 1] >> 2),
                                static_cast<std::uint8_t>(file_palette[3 * i + 2] >> 2)};
        EXPECT_EQ(m().vga().dac()[i], want) << i;
        EXPECT_EQ(p256.Palette[i].red, want.r) << i;
    }

    // A second call without a new picture shifts again: darker.
    set_plt();
    // The shift starts from the values already stored: 63 >> 2 is 15 and 32 >> 2 is 8.
    EXPECT_EQ(m().vga().dac()[9], (pc::DacEntry{15, 8, 0}));
    EXPECT_EQ(m().vga().dac()[255], (pc::DacEntry{15, 0, (255 * 7 % 256) >> 4}));
    set_plt();
    EXPECT_EQ(m().vga().dac()[9], (pc::DacEntry{3, 2, 0}));
    set_plt();
    set_plt();
    // Five calls have been made by now, and four shifts of 2 already push all eight bits out of a
    // byte.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(m().vga().dac()[i], (pc::DacEntry{0, 0, 0})) << i;
    // The marker byte is neither read nor changed.
    EXPECT_EQ(p256.ExtendPalette, 12);
}

} // namespace
