/*
 * Drives the emulated VGA card, mostly through interrupt 10h, and checks mode sets, DAC loads, the
 * RGB picture, the change counter and the signal for a whole-screen copy. The fixture gives each
 * test a new Machine and makes it current, so that int86, peeks and pokes act on it. The machine
 * starts in text mode, so a test that needs graphics sets mode 13h first. Results are read from
 * the card object and also from memory, as a program would see them, including the BIOS data area.
 */
#include "pc/dos.h"
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kVideo = 0xA0000;
constexpr std::uint32_t kText = 0xB8000;

class VgaTest : public ::testing::Test {
  protected:
    // Must stay the first member: the scope and the memory reference below are both initialised
    // from it.
    pc::Machine m;
    pc::CurrentMachine current{m};
    pc::RealMemory& mem = m.memory();

    // DX comes last, after ES, because just the DAC block calls need it; their table address ES:DX
    // is therefore passed as segment, then offset.
    void int10(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t es = 0,
               std::uint16_t dx = 0) {
        pc::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.es = es;
        r.dx = dx;
        pc::int86(0x10, r);
    }
    std::uint8_t* video() { return mem.at(kVideo, 0x10000); }
    // Fills the whole 64 KB window with a pattern that differs from cleared memory at the bytes
    // tested later: byte 1 becomes 8 and byte 5 becomes 36.
    void scribble_video() {
        for (std::uint32_t i = 0; i < 0x10000; ++i)
            video()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    std::uint8_t bda(std::uint16_t off) { return pc::peekb(pc::kBiosDataSeg, off); }
};

TEST_F(VgaTest, PowerOnIsTextMode) {
    EXPECT_EQ(m.vga().mode(), 0x03);
    EXPECT_EQ(bda(0x49), 0x03);
    // A text cell is a word: character 20h, a space, in the low byte and attribute 07h, grey on
    // black, in the high byte.
    EXPECT_EQ(pc::peek(pc::kTextSeg, 0), 0x0720);
}

TEST_F(VgaTest, Mode13hClearsVideoMemoryAndLoadsTheDefaultPalette) {
    scribble_video();
    const std::uint8_t junk[6] = {1, 2, 3, 4, 5, 6};
    // Spoils registers 0 and 1, so the palette comparison below can pass only if the mode set
    // loads the table again.
    m.vga().write_dac(0, 2, junk);
    int10(0x0013);
    EXPECT_EQ(m.vga().mode(), 0x13);
    EXPECT_EQ(bda(0x49), 0x13);
    // Bit 7 of this byte tells whether the last mode set kept video memory; here it was cleared.
    EXPECT_EQ(bda(0x87) & 0x80, 0);
    EXPECT_TRUE(std::all_of(video(), video() + 0x10000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(m.vga().dac(), pc::default_vga_palette());

    // A few entries of the standard table, from each of its parts.
    struct Entry {
        int i;
        std::uint8_t r, g, b;
    };
    // Each row is a register number, then red, green and blue as six-bit values from 0 to 63.
    const Entry known[] = {
        {0, 0, 0, 0},      {1, 0, 0, 42},    {6, 42, 21, 0},    {7, 42, 42, 42}, {8, 21, 21, 21},
        {14, 63, 63, 21},  {15, 63, 63, 63}, {16, 0, 0, 0},     {17, 5, 5, 5},   {23, 24, 24, 24},
        {31, 63, 63, 63},  {32, 0, 0, 63},   {35, 47, 0, 63},   {36, 63, 0, 63}, {40, 63, 0, 0},
        {44, 63, 63, 0},   {48, 0, 63, 0},   {52, 0, 63, 63},   {55, 0, 16, 63}, {56, 31, 31, 63},
        {80, 45, 45, 63},  {104, 0, 0, 28},  {128, 14, 14, 28}, {176, 0, 0, 16}, {244, 11, 16, 16},
        {247, 11, 12, 16}, {248, 0, 0, 0},   {255, 0, 0, 0},
    };
    for (const Entry& e : known) {
        const pc::DacEntry& d = m.vga().dac()[e.i];
        EXPECT_EQ(d, (pc::DacEntry{e.r, e.g, e.b})) << "register " << e.i;
    }
}

TEST_F(VgaTest, Mode03hFillsTextMemoryWithGreySpacesAndKeepsTheDac) {
    int10(0x0013);
    const std::uint8_t rgb[3] = {10, 20, 30};
    m.vga().write_dac(9, 1, rgb);
    for (std::uint32_t i = 0; i < 0x8000; ++i)
        mem.write8(kText + i, 0x41);
    int10(0x0003);
    EXPECT_EQ(m.vga().mode(), 0x03);
    EXPECT_EQ(bda(0x49), 0x03);
    // Steps by two because each cell is a word; the loop covers the full 32 KB of text memory.
    for (std::uint16_t off = 0; off < 0x8000; off += 2) {
        ASSERT_EQ(pc::peek(pc::kTextSeg, off), 0x0720) << off;
    }
    EXPECT_EQ(m.vga().dac()[9], (pc::DacEntry{10, 20, 30}));
}

TEST_F(VgaTest, Bit7OfTheModeKeepsVideoMemory) {
    int10(0x0013);
    scribble_video();
    const std::vector<std::uint8_t> before(video(), video() + 0x10000);
    const std::uint8_t rgb[3] = {1, 1, 1};
    m.vga().write_dac(0, 1, rgb);
    // AL is 93h, mode 13h with bit 7 set. The bit is not part of the mode number, so both places
    // below still report 13h.
    int10(0x0093);
    EXPECT_EQ(m.vga().mode(), 0x13);
    EXPECT_EQ(bda(0x49), 0x13);
    EXPECT_EQ(bda(0x87) & 0x80, 0x80);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), video()));
    // The palette is loaded all the same.
    EXPECT_EQ(m.vga().dac(), pc::default_vga_palette());
    // The same mode without bit 7 clears the flag again and wipes memory, where byte 1 held 8
    // until now.
    int10(0x0013);
    EXPECT_EQ(bda(0x87) & 0x80, 0);
    EXPECT_EQ(video()[1], 0);
}

TEST_F(VgaTest, AModeThatIsNotEmulatedIsIgnored) {
    int10(0x0013);
    scribble_video();
    const std::uint64_t g = m.vga().generation();
    // The generation has to stay the same too, or a viewer that polls it would see a change that
    // never happened.
    int10(0x0012);
    EXPECT_EQ(m.vga().mode(), 0x13);
    EXPECT_EQ(bda(0x49), 0x13);
    EXPECT_EQ(video()[5], static_cast<std::uint8_t>(5 * 7 + 1));
    EXPECT_EQ(m.vga().generation(), g);
}

TEST_F(VgaTest, SetDacBlockKeepsSixBitsAndWrapsTheIndex) {
    int10(0x0013);
    // Only the low six bits count: 64 becomes 0, 255 becomes 63, 80h becomes 0 and C1h becomes 1.
    const std::uint8_t table[9] = {64, 255, 63, 1, 2, 3, 0x80, 0xC1, 0x3E};
    for (int i = 0; i < 9; ++i)
        pc::pokeb(0x4000, static_cast<std::uint16_t>(0x10 + i), table[i]);
    const pc::DacEntry reg1 = m.vga().dac()[1];
    // BX is the first register and CX the count, so three entries from 254 land in 254, 255 and 0.
    // Register 1, saved above, shows that the load stops there.
    int10(0x1012, 254, 3, 0x4000, 0x10);
    EXPECT_EQ(m.vga().dac()[254], (pc::DacEntry{0, 63, 63}));
    EXPECT_EQ(m.vga().dac()[255], (pc::DacEntry{1, 2, 3}));
    EXPECT_EQ(m.vga().dac()[0], (pc::DacEntry{0, 1, 0x3E}));
    EXPECT_EQ(m.vga().dac()[1], reg1);
}

TEST_F(VgaTest, SetDacBlockOfNoRegistersChangesNothing) {
    int10(0x0013);
    const std::uint64_t g = m.vga().generation();
    int10(0x1012, 0, 0, 0x4000, 0);
    EXPECT_EQ(m.vga().dac(), pc::default_vga_palette());
    EXPECT_EQ(m.vga().generation(), g);
}

TEST_F(VgaTest, SetDacBlockReadsThroughTheSegment) {
    int10(0x0013);
    // DX counts up in 16 bits: the table wraps to the start of ES.
    pc::pokeb(0x4000, 0xFFFF, 7);
    pc::pokeb(0x4000, 0x0000, 8);
    pc::pokeb(0x4000, 0x0001, 9);
    // The three bytes come from offsets FFFFh, 0000h and 0001h of segment 4000h, not from the
    // start of the next 64 KB.
    int10(0x1012, 3, 1, 0x4000, 0xFFFF);
    EXPECT_EQ(m.vga().dac()[3], (pc::DacEntry{7, 8, 9}));
    // Past the end of memory the bus reads FFh, which the DAC keeps as 63.
    pc::pokeb(0xFFFF, 0x000D, 0x41);
    pc::pokeb(0xFFFF, 0x000E, 0x42);
    pc::pokeb(0xFFFF, 0x000F, 0x43);
    // FFFF:000D is linear 0xFFFFD, so register 4 takes the last three bytes of memory, with 41h
    // cut to 1, and register 5 reads wholly past the end.
    int10(0x1012, 4, 2, 0xFFFF, 0x000D);
    EXPECT_EQ(m.vga().dac()[4], (pc::DacEntry{1, 2, 3}));
    EXPECT_EQ(m.vga().dac()[5], (pc::DacEntry{63, 63, 63}));
}

TEST_F(VgaTest, VisibleRgbWidensEverySixBitValue) {
    int10(0x0013);
    std::uint8_t table[64 * 3];
    for (int v = 0; v < 64; ++v) {
        table[3 * v] = static_cast<std::uint8_t>(v);
        // Green runs the opposite way, so mixing it up with red or blue gives wrong values.
        table[3 * v + 1] = static_cast<std::uint8_t>(63 - v);
        table[3 * v + 2] = static_cast<std::uint8_t>(v);
    }
    m.vga().write_dac(100, 64, table);
    for (int v = 0; v < 64; ++v)
        pc::pokeb(pc::kVideoSeg, static_cast<std::uint16_t>(v), static_cast<std::uint8_t>(100 + v));
    pc::pokeb(pc::kVideoSeg, 63999, 15); // the last pixel, default white
    std::vector<std::uint8_t> rgb(pc::Vga::kRgbBytes, 0x55);
    m.vga().visible_rgb(rgb.data());
    // Copies the top two bits into the free low ones so that the range reaches both ends: 63 gives
    // 252 | 3 = 255, where a plain shift would stop at 252.
    auto widened = [](int v) { return (v << 2) | (v >> 4); };
    for (int v = 0; v < 64; ++v) {
        EXPECT_EQ(rgb[3 * v], widened(v)) << v;
        EXPECT_EQ(rgb[3 * v + 1], widened(63 - v)) << v;
        EXPECT_EQ(rgb[3 * v + 2], widened(v)) << v;
    }
    EXPECT_EQ(rgb[3 * 64], 0); // pixel 64 is colour 0, black
    EXPECT_EQ(rgb[3 * 63999], 255);
    EXPECT_EQ(rgb[3 * 63999 + 2], 255);
    EXPECT_EQ(widened(0), 0);
    EXPECT_EQ(widened(63), 255);
}

TEST_F(VgaTest, VisibleRgbInTextModeIsBlack) {
    // The non-zero fill proves that the black is written and not just left over.
    std::vector<std::uint8_t> rgb(pc::Vga::kRgbBytes, 0x55);
    m.vga().visible_rgb(rgb.data());
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(VgaTest, GenerationMovesOnEveryChangeAndOnlyThen) {
    std::uint64_t g = m.vga().generation();
    // Takes the current count as the new base on each call, so a check covers only what happened
    // since the one before. A step added without its own check would be charged to the next.
    auto moved = [&] {
        const std::uint64_t now = m.vga().generation();
        const bool changed = now != g;
        g = now;
        return changed;
    };
    int10(0x0013);
    EXPECT_TRUE(moved()) << "mode set";
    pc::pokeb(pc::kVideoSeg, 100, 1);
    EXPECT_TRUE(moved()) << "byte written to video memory";
    // AFFF:000E is linear 0xAFFFE, the last word of the 64 KB window.
    pc::poke(0xAFFF, 0x000E, 0x0101);
    EXPECT_TRUE(moved()) << "word at the end of the window";
    const std::uint8_t rgb[3] = {1, 2, 3};
    m.vga().write_dac(7, 1, rgb);
    EXPECT_TRUE(moved()) << "DAC write";
    pc::pokeb(0x4000, 0, 1);
    EXPECT_FALSE(moved()) << "write to conventional memory";
    // Linear 0x9FFFE and 0x9FFFF: one byte further and the word would touch video memory.
    pc::poke(0x9FFF, 0x000E, 0x0101);
    EXPECT_FALSE(moved()) << "word ending just below video memory";
    pc::_fmemcpy(pc::make_far(0x4000, 0), pc::make_far(0x5000, 0), 64000);
    EXPECT_FALSE(moved()) << "copy between conventional buffers";
    int10(0x0300); // a service the card does not offer
    EXPECT_FALSE(moved()) << "unknown interrupt 10h service";
}

TEST_F(VgaTest, AWholeScreenCopyToVideoMemoryIsAPresent) {
    int presents = 0;
    m.set_present_observer([&] { ++presents; });
    int10(0x0013);
    for (std::uint16_t i = 0; i < 64000; ++i)
        pc::pokeb(0x4000, i, static_cast<std::uint8_t>(i));
    EXPECT_EQ(presents, 0) << "pokes into conventional memory";
    // 64000 bytes is one full 320 by 200 screen, and the copy starts at its first pixel.
    pc::_fmemcpy(pc::make_far(pc::kVideoSeg, 0), pc::make_far(0x4000, 0), 64000);
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(pc::peekb(pc::kVideoSeg, 63999), static_cast<std::uint8_t>(63999));
    pc::_fmemcpy(pc::make_far(pc::kVideoSeg, 0), pc::make_far(0x4000, 0), 32000);
    // Starts one row down, at byte 320, and is also shorter than a screen.
    pc::_fmemcpy(pc::make_far(pc::kVideoSeg, 320), pc::make_far(0x4000, 0), 63000);
    EXPECT_EQ(presents, 1) << "part of a screen, or not from the top";
    int10(0x0003);
    // The same copy that counted as a present above; only the mode differs.
    pc::_fmemcpy(pc::make_far(pc::kVideoSeg, 0), pc::make_far(0x4000, 0), 64000);
    EXPECT_EQ(presents, 1) << "in text mode";
}

} // namespace
