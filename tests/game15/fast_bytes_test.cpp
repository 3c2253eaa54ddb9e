// The library's portable byte moves give what its fast ones give: the PCX
// decode built from each set, on files and on a pipe, and put_img's row
// blend.
#include "game15/fast_bytes.h"
#include "support/fixture.h"
#include "support/pcx_writer.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

using namespace game15;
using test::Bytes;

Bytes noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (std::uint8_t& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

class PortablePath : public test::MachineTest {
  protected:
    // What one decode left: ScrBuf, and the stream's bytes after it.
    struct Decoded {
        Bytes screen;
        Bytes rest;
    };
    // Decodes the file with `expand` from byte `start`, through a pipe when
    // asked (a stream whose position cannot be told).
    Decoded decode(void (*expand)(std::FILE*), const Bytes& file, long start, bool pipe) {
        const auto path = dir_.write("codes.bin", file);
        std::FILE* f =
            pipe ? ::popen(("tail -c +" + std::to_string(start + 1) + " '" + path.string() + "'")
                               .c_str(),
                           "r")
                 : std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        if (!pipe) std::fseek(f, start, SEEK_SET);
        std::memset(ScrBuf, 0xAB, kScreenBytes);
        expand(f);
        Decoded d{Bytes(ScrBuf, ScrBuf + kScreenBytes), {}};
        for (int ch; (ch = std::getc(f)) != EOF;)
            d.rest.push_back(static_cast<std::uint8_t>(ch));
        if (pipe)
            ::pclose(f);
        else
            std::fclose(f);
        return d;
    }
};

TEST_F(PortablePath, DecodesEveryFileAsTheFastPathDoes) {
    Bytes runs_at_the_edge;
    // Codes that write nothing up to the 64 KiB block's end, then a run
    // code on its last byte.
    for (int k = 0; k < 32767; ++k)
        runs_at_the_edge.insert(runs_at_the_edge.end(), {0xC0, 0x01});
    runs_at_the_edge.insert(runs_at_the_edge.end(), {0x05, 0xC3, 0x07});
    runs_at_the_edge.resize(runs_at_the_edge.size() + 70000, 0x08);
    const Bytes picture =
        test::pcx_picture(test::background_pixels(), 320, 200, test::test_palette());
    Bytes long_runs;
    for (int k = 0; k < 1200; ++k)
        long_runs.insert(long_runs.end(), {0xFF, static_cast<std::uint8_t>(k), 0x05});
    struct Case {
        const char* what;
        Bytes file;
        long start;
    };
    const Case cases[] = {
        {"the test background, from its data", picture, 128},
        {"random codes", noise(200000, 5), 0},
        {"runs of 63 and single pixels", long_runs, 0},
        {"a run code at the block's last byte", runs_at_the_edge, 0},
        {"a file that ends early", Bytes{0x10, 0xC5}, 0},
        {"an empty file", Bytes{}, 0},
    };
    for (const Case& c : cases)
        for (const bool pipe : {false, true}) {
            const Decoded fast = decode(expand_pcx, c.file, c.start, pipe);
            const Decoded portable = decode(expand_pcx_portable, c.file, c.start, pipe);
            EXPECT_EQ(portable.screen, fast.screen) << c.what << (pipe ? ", piped" : "");
            EXPECT_EQ(portable.rest, fast.rest) << c.what << (pipe ? ", piped" : "");
        }
}

// Every length around the sixteen-byte stride, over rows that are part
// transparent (0), part pixels.
TEST(ByteMoves, BlendRowAgreesAtEveryLength) {
    const Bytes src_all = noise(300, 7);
    Bytes src = src_all;
    for (std::size_t k = 0; k < src.size(); ++k)
        if (src[k] % 3 == 0) src[k] = 0;
    const Bytes dst0 = noise(300, 8);
    for (std::int32_t n = 0; n <= 70; ++n)
        for (std::int32_t offset : {0, 1, 15}) {
            Bytes fast = dst0, portable = dst0;
            FastBytes::blend_row(fast.data() + offset, src.data() + offset, n);
            PortableBytes::blend_row(portable.data() + offset, src.data() + offset, n);
            ASSERT_EQ(fast, portable) << "length " << n << " offset " << offset;
            // And what the blend means: a pixel where src has one, else dst.
            for (std::int32_t k = 0; k < n; ++k) {
                const std::size_t at = static_cast<std::size_t>(offset + k);
                ASSERT_EQ(portable[at], src[at] ? src[at] : dst0[at]);
            }
        }
}

TEST(ByteMoves, SixteenCopiesOfEveryByte) {
    for (unsigned v = 0; v < 256; ++v) {
        const auto fast = FastBytes::sixteen(static_cast<std::uint8_t>(v));
        const auto portable = PortableBytes::sixteen(static_cast<std::uint8_t>(v));
        std::uint8_t a[16], b[16];
        std::memcpy(a, &fast, 16);
        std::memcpy(b, &portable, 16);
        for (int k = 0; k < 16; ++k) {
            ASSERT_EQ(a[k], v);
            ASSERT_EQ(b[k], v);
        }
    }
}

} // namespace
