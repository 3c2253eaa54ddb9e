// The GIF LZW coder, decoded by giflib: every minimum code size, images
// small and large enough to fill the string table many times over, and
// pixels that compress well and badly.
#include "record/gif_lzw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The bytes are borrowed, so the vector must outlive the decoder that reads through this.
struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

// Feeds giflib from memory: the count is cut to what is left, so a truncated stream gives a short
// read, then 0, and never a copy past the vector's end.
int read_memory(GifFileType* g, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(g->UserData);
    const std::size_t k = std::min(static_cast<std::size_t>(n), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, k);
    r->at += k;
    return static_cast<int>(k);
}

// A one-image GIF around the coded pixels, read back by giflib.
std::vector<std::uint8_t> round_trip(const std::vector<std::uint8_t>& pixels, int w, int h,
                                     int code_size) {
    // Sizes go low byte first: a width of 320 is stored as 0x40, 0x01. The flags 0xF7 announce a
    // global table of 256 colours.
    std::vector<std::uint8_t> gif = {'G',
                                     'I',
                                     'F',
                                     '8',
                                     '9',
                                     'a',
                                     static_cast<std::uint8_t>(w),
                                     static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(h),
                                     static_cast<std::uint8_t>(h >> 8),
                                     0xF7,
                                     0,
                                     0};
    // 256 colours of 3 bytes. Their values do not matter, since only the decoded indices are
    // compared.
    for (int i = 0; i < 768; ++i)
        gif.push_back(static_cast<std::uint8_t>(i));
    // The image covers the whole canvas; its last byte, 0, means no local colour table and no
    // interlacing, so rows come back in the order coded.
    gif.insert(gif.end(),
               {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0});
    record::gif_lzw_encode(pixels.data(), pixels.size(), code_size, gif);
    gif.push_back(0x3B);

    Reader r{&gif};
    int error = 0;
    GifFileType* g = DGifOpen(&r, read_memory, &error);
    EXPECT_NE(g, nullptr) << GifErrorString(error);
    // The expectation above does not stop the test; an empty result then differs from every case's
    // pixels.
    if (!g) return {};
    std::vector<std::uint8_t> out;
    if (DGifSlurp(g) == GIF_OK && g->ImageCount == 1) {
        const SavedImage& im = g->SavedImages[0];
        // Copied out here because closing the file frees the raster.
        out.assign(im.RasterBits, im.RasterBits + static_cast<std::size_t>(w) * h);
    } else {
        ADD_FAILURE() << "giflib: " << GifErrorString(g->Error);
    }
    DGifCloseFile(g, &error);
    return out;
}

TEST(GifLzw, GiflibDecodesWhatItCodes) {
    std::mt19937 rng(5);
    for (int code_size = 2; code_size <= 8; ++code_size) {
        // Code size 2 gives the values 0 to 3, and 8 gives 0 to 255; the modulo in make keeps each
        // pixel in that range.
        const unsigned values = 1u << code_size;
        struct Case {
            const char* what;
            int w, h;
            std::vector<std::uint8_t> pixels;
        };
        std::vector<Case> cases;
        auto make = [&](const char* what, int w, int h, auto pixel) {
            std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = static_cast<std::uint8_t>(pixel(i) % values);
            cases.push_back({what, w, h, std::move(p)});
        };
        make("one pixel", 1, 1, [](std::size_t) { return 1u; });
        make("noise", 320, 200, [&](std::size_t) { return static_cast<unsigned>(rng()); });
        // A single repeated value makes the coder use a string in the very step that defines it.
        make("one colour", 320, 200, [values](std::size_t) { return values - 1; });
        // Runs of 37 at most, cut at each multiple of 1000: pixel 999 gives 27 and pixel 1000
        // gives 28.
        make("runs", 320, 200,
             [&](std::size_t i) { return static_cast<unsigned>(i / 37 + i / 1000); });
        make("a sprite's worth", 64, 80, [&](std::size_t i) { return i % 5 == 0 ? rng() : 0u; });
        for (const Case& c : cases) {
            EXPECT_EQ(round_trip(c.pixels, c.w, c.h, code_size), c.pixels)
                << c.what << ", code size " << code_size;
            // Not an equality: the single pixel of value 1 needs only the minimum size, even when
            // coded at 8.
            EXPECT_LE(record::gif_code_size(c.pixels.data(), c.pixels.size()), code_size) << c.what;
        }
    }
}

TEST(GifLzw, TheCodeSizeHoldsTheLargestValue) {
    // The largest value decides, wherever it stands, with a floor of 2: 3 fits in 2 bits, 4 needs
    // 3.
    const struct {
        std::vector<std::uint8_t> pixels;
        int bits;
    } cases[] = {{{0}, 2}, {{3, 1}, 2}, {{4}, 3}, {{0, 127}, 7}, {{128}, 8}, {{255, 0}, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(record::gif_code_size(c.pixels.data(), c.pixels.size()), c.bits);
}

} // namespace
