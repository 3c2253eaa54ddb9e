// Both CRC-32 paths, the build's own (libdeflate natively) and the table
// that the browser build uses, checked against zlib's.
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

using CrcFunction = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

class Crc32 : public ::testing::TestWithParam<CrcFunction> {};

TEST_P(Crc32, KnownValues) {
    const CrcFunction crc = GetParam();
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc(0, check, 9), 0xCBF43926u);
    EXPECT_EQ(crc(0, check, 0), 0u);
    const std::vector<std::uint8_t> zeros(64000, 0);
    EXPECT_EQ(crc(0, zeros.data(), zeros.size()), zlib_crc(0, zeros.data(), zeros.size()));
}

// Every length around the eight-byte stride, at every alignment, and a whole
// screen, continuing from a non-zero start value too.
TEST_P(Crc32, EqualsZlibAtEveryLengthAndAlignment) {
    const CrcFunction crc = GetParam();
    const auto data = random_bytes(64000 + 16, 1);
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t n = 0; n < 40; ++n) {
            ASSERT_EQ(crc(0, data.data() + offset, n), zlib_crc(0, data.data() + offset, n))
                << "offset " << offset << " length " << n;
            ASSERT_EQ(crc(0x12345678u, data.data() + offset, n),
                      zlib_crc(0x12345678u, data.data() + offset, n));
        }
    EXPECT_EQ(crc(0, data.data() + 3, 64000), zlib_crc(0, data.data() + 3, 64000));
}

// Every length up to a few hundred bytes past the blocks that a folding
// path works in (64 and 256 bytes), at several alignments: the lengths
// where one path hands over to another, and their tails.
TEST_P(Crc32, EqualsZlibAcrossBlockSizes) {
    const CrcFunction crc = GetParam();
    const auto data = random_bytes(1200, 3);
    for (std::size_t offset = 0; offset < 4; ++offset)
        for (std::size_t n = 40; n <= 1100; ++n)
            ASSERT_EQ(crc(0xA5A5A5A5u, data.data() + offset, n),
                      zlib_crc(0xA5A5A5A5u, data.data() + offset, n))
                << "offset " << offset << " length " << n;
}

// A CRC carried on piece by piece equals the CRC of the whole.
TEST_P(Crc32, ContinuesAcrossPieces) {
    const CrcFunction crc = GetParam();
    const auto data = random_bytes(64000, 2);
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{320},
                              std::size_t{31999}, std::size_t{63999}, std::size_t{64000}}) {
        const std::uint32_t a = crc(0, data.data(), split);
        EXPECT_EQ(crc(a, data.data() + split, data.size() - split),
                  zlib_crc(0, data.data(), data.size()))
            << "split " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32,
                         ::testing::Values(CrcFunction{record::crc32},
                                           CrcFunction{record::crc32_by_table}),
                         [](const ::testing::TestParamInfo<CrcFunction>& info) {
                             return info.index == 0 ? std::string("Build") : std::string("Table");
                         });

} // namespace
