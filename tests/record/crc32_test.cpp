#include "record/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <zlib.h>

namespace {

std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(rng());
    return v;
}

std::uint32_t zlib_crc(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

TEST(Crc32, KnownValues) {
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(host::crc32(0, check, 9), 0xCBF43926u);
    EXPECT_EQ(host::crc32(0, check, 0), 0u);
    const std::vector<std::uint8_t> zeros(64000, 0);
    EXPECT_EQ(host::crc32(0, zeros.data(), zeros.size()), zlib_crc(0, zeros.data(), zeros.size()));
}

// Every length around the eight-byte stride, at every alignment, and a whole
// screen, continuing from a non-zero start value too.
TEST(Crc32, EqualsZlibAtEveryLengthAndAlignment) {
    const auto data = random_bytes(64000 + 16, 1);
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t n = 0; n < 40; ++n) {
            ASSERT_EQ(host::crc32(0, data.data() + offset, n), zlib_crc(0, data.data() + offset, n))
                << "offset " << offset << " length " << n;
            ASSERT_EQ(host::crc32(0x12345678u, data.data() + offset, n),
                      zlib_crc(0x12345678u, data.data() + offset, n));
        }
    EXPECT_EQ(host::crc32(0, data.data() + 3, 64000), zlib_crc(0, data.data() + 3, 64000));
}

// Every length up to a few hundred bytes past the 256-byte blocks of the
// widest folding path, at several alignments: the lengths where the table
// takes over from the 64-byte and the 256-byte folds, and their tails.
TEST(Crc32, EqualsZlibAcrossTheFoldingPaths) {
    const auto data = random_bytes(1200, 3);
    for (std::size_t offset = 0; offset < 4; ++offset)
        for (std::size_t n = 40; n <= 1100; ++n)
            ASSERT_EQ(host::crc32(0xA5A5A5A5u, data.data() + offset, n),
                      zlib_crc(0xA5A5A5A5u, data.data() + offset, n))
                << "offset " << offset << " length " << n;
}

TEST(Crc32, CombineEqualsTheCrcOfTheWhole) {
    const auto data = random_bytes(64000, 2);
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{320},
                              std::size_t{31999}, std::size_t{63999}, std::size_t{64000}}) {
        const std::uint32_t a = host::crc32(0, data.data(), split);
        const std::uint32_t b = host::crc32(0, data.data() + split, data.size() - split);
        EXPECT_EQ(host::crc32_combine(a, b, data.size() - split),
                  zlib_crc(0, data.data(), data.size()))
            << "split " << split;
        EXPECT_EQ(host::crc32_combine(a, b, data.size() - split),
                  static_cast<std::uint32_t>(
                      ::crc32_combine(a, b, static_cast<z_off_t>(data.size() - split))));
    }
}

} // namespace
