// The PCX decoder on small files the tests write themselves.
#include "support/fixture.h"
#include "support/pcx_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

using namespace game15;
using test::Bytes;

Bytes repeat(std::size_t n, std::uint8_t v) {
    return Bytes(n, v);
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PcxDecode : public test::MachineTest {
  protected:
    // Decodes a file with expand_pcx from byte `start`; gives the stream's
    // position after the decode and whether it had met the end of the file.
    struct After {
        long position;
        bool eof;
    };
    After decode(const Bytes& file, long start = 0) {
        const auto path = dir_.write("codes.bin", file);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        std::fseek(f, start, SEEK_SET);
        std::memset(ScrBuf, 0xAB, kScreenBytes);
        // Guard bytes after ScrBuf (real-mode memory goes on there).
        std::uint8_t* guard = ScrBuf + kScreenBytes;
        std::memset(guard, 0xEE, 64);
        expand_pcx(f);
        const After after{std::ftell(f), std::feof(f) != 0};
        std::fclose(f);
        EXPECT_TRUE(std::all_of(guard, guard + 64, [](std::uint8_t b) { return b == 0xEE; }))
            << "written past the end of ScrBuf";
        return after;
    }
    Bytes screen() const { return Bytes(ScrBuf, ScrBuf + kScreenBytes); }
    // The first n bytes of ScrBuf equal `head` and every byte after it is v.
    ::testing::AssertionResult screen_is(const Bytes& head, std::uint8_t v) const {
        for (std::size_t i = 0; i < kScreenBytes; ++i) {
            const int want = i < head.size() ? head[i] : v;
            if (ScrBuf[i] != want)
                return ::testing::AssertionFailure()
                       << "ScrBuf[" << i << "] is " << int(ScrBuf[i]) << ", not " << want;
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(PcxDecode, SingleCodes) {
    struct Case {
        const char* what;
        Bytes codes;
        Bytes pixels;
    };
    const Case cases[] = {
        {"C0h consumes the byte after it and writes nothing", {0xC0, 0x05, 0x07}, {0x07}},
        {"C0h takes even a run code as its value", {0xC0, 0xC5, 0x07}, {0x07}},
        {"C1h 05h is one pixel of 5", {0xC1, 0x05, 0x09}, {0x05, 0x09}},
        {"FFh 07h is 63 pixels of 7", {0xFF, 0x07, 0x09}, repeat(63, 0x07) + Bytes{0x09}},
        {"C2h FEh is two pixels of FEh", {0xC2, 0xFE, 0x01}, {0xFE, 0xFE, 0x01}},
        {"a code below C0h is one pixel", {0x00, 0xBF, 0x7F, 0x40}, {0x00, 0xBF, 0x7F, 0x40}},
        {"colour 200 is C1h C8h", {0xC1, 0xC8}, {0xC8}},
    };
    for (const Case& c : cases) {
        const After after = decode(c.codes);
        // The codes ran out: the rest of ScrBuf is colour 255.
        EXPECT_TRUE(screen_is(c.pixels, 255)) << c.what;
        EXPECT_TRUE(after.eof) << c.what;
    }
}

TEST_F(PcxDecode, ARunPastTheEndIsCutAndTheDecodeStops) {
    // 63990 single pixels, then a run of 20 of colour 9, then bytes that
    // must stay unread.
    const Bytes file = repeat(63990, 0x01) + Bytes{0xD4, 0x09, 0x33, 0x44};
    const After after = decode(file);
    EXPECT_TRUE(screen_is(repeat(63990, 0x01) + repeat(10, 0x09), 0));
    EXPECT_EQ(after.position, 63992);
    EXPECT_FALSE(after.eof);
}

TEST_F(PcxDecode, APictureWhoseLastRunEndsAt64000ReadsNothingMore) {
    Bytes pixels = test::background_pixels();
    std::fill(pixels.end() - 320, pixels.end(), 0x21); // the last row: runs
    const Bytes data = test::pcx_encode(pixels, 320, 200);
    ASSERT_GE(data[data.size() - 2], 0xC0);
    const Bytes file = test::pcx_file(test::pcx_header(320, 200), data, test::test_palette());
    const After after = decode(file, 128);
    EXPECT_EQ(screen(), pixels);
    EXPECT_EQ(after.position, static_cast<long>(128 + data.size()));
    EXPECT_FALSE(after.eof);
}

TEST_F(PcxDecode, AFileExhaustedEarlyFillsTheRestWith255) {
    const After after = decode(repeat(1000, 0x03) + Bytes{0xC4, 0x06});
    EXPECT_TRUE(screen_is(repeat(1000, 0x03) + repeat(4, 0x06), 255));
    EXPECT_TRUE(after.eof);
    // Nothing at all to read.
    decode({});
    EXPECT_TRUE(screen_is({}, 255));
}

TEST_F(PcxDecode, EndOfFileInsideARunGivesColour255) {
    // The run's value byte is missing: -1 is written as 255, then -1 goes on
    // as runs of 63.
    decode(Bytes{0x10, 0xC5});
    EXPECT_TRUE(screen_is({0x10}, 255));
}

// A file is read a block at a time and put back after the last code used;
// a pipe, which cannot be put back, is read a byte at a time. Both must
// decode the same pixels and use the same bytes, at the block's edges too.
TEST_F(PcxDecode, AFileDecodesAsAPipeAndUsesTheSameBytes) {
    std::mt19937 rng(11);
    Bytes noise(200000);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(rng());
    // 32767 pairs C0h 01h write nothing; what follows them starts at byte
    // 65534, around the 64 KiB block's end.
    Bytes nothing;
    for (int k = 0; k < 32767; ++k)
        nothing = nothing + Bytes{0xC0, 0x01};
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"a run code at byte 65535, its value at 65536",
         nothing + Bytes{0x05, 0xC3, 0x07} + repeat(70000, 0x08)},
        {"a run code at byte 65534, its value at 65535",
         nothing + Bytes{0xC3, 0x07} + repeat(70000, 0x08)},
        {"single pixels across the block's end", nothing + repeat(70000, 0x11)},
        {"codes that write nothing, then the end of the file", nothing + nothing},
        {"random codes", noise},
    };
    for (const Case& c : cases) {
        const auto path = dir_.write("codes.bin", c.file);
        // The bytes left in a stream after the decode.
        auto rest = [](std::FILE* f) {
            Bytes r;
            for (int ch; (ch = std::getc(f)) != EOF;)
                r.push_back(static_cast<std::uint8_t>(ch));
            return r;
        };
        std::FILE* pipe = ::popen(("cat '" + path.string() + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        expand_pcx(pipe);
        const Bytes from_pipe = screen();
        const Bytes pipe_rest = rest(pipe);
        ::pclose(pipe);

        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::memset(ScrBuf, 0xAB, kScreenBytes);
        expand_pcx(f);
        EXPECT_EQ(screen(), from_pipe) << c.what;
        EXPECT_EQ(std::ftell(f), static_cast<long>(c.file.size() - pipe_rest.size())) << c.what;
        EXPECT_EQ(rest(f), pipe_rest) << c.what;
        std::fclose(f);
    }
}

class PcxLoad : public PcxDecode {
  protected:
    Bytes pixels = test::background_pixels();
    Bytes palette = test::test_palette();
    Bytes file = test::pcx_picture(pixels, 320, 200, palette);

    void SetUp() override {
        // Stale values that a load must replace.
        std::memset(&PCX, 0xAA, sizeof PCX);
        std::memset(&p256, 0xAA, sizeof p256);
    }
    Bytes pcx_bytes() const {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&PCX);
        return Bytes(p, p + sizeof PCX);
    }
    Bytes p256_bytes() const {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&p256);
        return Bytes(p, p + sizeof p256);
    }
    void load(const Bytes& bytes) {
        dir_.write("back.pcx", bytes);
        ASSERT_EQ(run([] { pcx2buf("back.pcx"); }), std::nullopt);
    }
};

TEST_F(PcxLoad, KeepsTheHeaderAndTheEightBitTrailer) {
    load(file);
    EXPECT_EQ(screen(), pixels);
    EXPECT_EQ(pcx_bytes(), Bytes(file.begin(), file.begin() + 128));
    const std::uint16_t x2 = PCX.PCXHeader.x2, byte_line = PCX.Info.Byte_line; // packed members
    EXPECT_EQ(x2, 319);
    EXPECT_EQ(byte_line, 320);
    EXPECT_EQ(p256.ExtendPalette, 12);
    EXPECT_EQ(p256_bytes(), Bytes(file.end() - 769, file.end()));
    EXPECT_EQ(p256.Palette[200].red, 200);
    EXPECT_EQ(p256.Palette[200].green, 55);
    EXPECT_EQ(p256.Palette[200].blue, static_cast<std::uint8_t>(200 * 7));
}

TEST_F(PcxLoad, ASmallerPictureRunsIntoTheTrailerThenEndOfFile) {
    Bytes small(100 * 50);
    for (std::size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<std::uint8_t>(i / 7 % 150);
    Bytes flat(768);
    for (std::size_t i = 0; i < flat.size(); ++i)
        flat[i] = static_cast<std::uint8_t>(1 + i % 3);
    load(test::pcx_picture(small, 100, 50, flat));
    // The picture, then the trailer taken as codes (12, then 1 2 3 ...),
    // then colour 255.
    EXPECT_TRUE(screen_is(small + Bytes{12} + flat, 255));
}

TEST_F(PcxLoad, A640WideLineSpillsOverTwoScreenRows) {
    Bytes wide(640 * 100);
    auto colour = [](int x, int y) { return static_cast<std::uint8_t>((x / 4 + y) & 0xFF); };
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 640; ++x)
            wide[static_cast<std::size_t>(y) * 640 + x] = colour(x, y);
    load(test::pcx_picture(wide, 640, 100, palette));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(ScrBuf[(2 * y) * 320 + x], colour(x, y)) << x << "," << y;
            ASSERT_EQ(ScrBuf[(2 * y + 1) * 320 + x], colour(x + 320, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(p256.ExtendPalette, 12);
    EXPECT_EQ(p256.Palette[7].blue, 49);
}

TEST_F(PcxLoad, WithoutATrailerTheLastBytesAreTakenAsOne) {
    const Bytes bare =
        test::pcx_file(test::pcx_header(320, 200), test::pcx_encode(pixels, 320, 200), {});
    load(bare);
    EXPECT_EQ(screen(), pixels);
    EXPECT_EQ(p256_bytes(), Bytes(bare.end() - 769, bare.end()));
}

TEST_F(PcxLoad, ShortFilesLoadWithZerosWhereBytesAreMissing) {
    for (const std::size_t n : {0, 1, 100, 127, 128, 129, 500, 768, 769, 900}) {
        SCOPED_TRACE(n);
        std::memset(&PCX, 0xAA, sizeof PCX);
        std::memset(&p256, 0xAA, sizeof p256);
        load(repeat(n, 0x11));
        const std::size_t header = std::min<std::size_t>(n, 128);
        EXPECT_EQ(pcx_bytes(), repeat(header, 0x11) + repeat(128 - header, 0));
        EXPECT_EQ(p256_bytes(), repeat(769, n < 769 ? 0 : 0x11));
        EXPECT_TRUE(screen_is(repeat(n > 128 ? n - 128 : 0, 0x11), 255));
    }
}

} // namespace
