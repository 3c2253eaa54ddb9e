/*
 * Computes CRC-32 from eight tables built at compile time, or hands the call to libdeflate when
 * I3_HAVE_LIBDEFLATE is defined; the table version is built either way.
 */
#include "record/crc32.h"

#include <array>

#ifdef I3_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace record {

namespace {

constexpr std::uint32_t kPoly = 0xEDB88320u;

// Eight tables for slicing by eight: table k gives the CRC of a byte
// followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_tables() {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? kPoly ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Table 0 must be complete first: each further zero byte folds the low byte of the entry
    // before, which can pick any index, through it.
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr auto kTables = make_tables();

// Four bytes as a little-endian word, whatever the host's byte order.
std::uint32_t little_endian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

} // namespace

std::uint32_t crc32_by_table(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    // Undoes the inversion that ended the previous call, so data can come in pieces; with n = 0
    // the result is crc itself.
    std::uint32_t c = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        // Only the first four bytes meet the register; the first of the eight has seven after it,
        // hence table 7.
        const std::uint32_t lo = little_endian32(p) ^ c;
        const std::uint32_t hi = little_endian32(p + 4);
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    }
    // The last 0 to 7 bytes: n = 20 leaves four.
    for (; n; --n)
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
#ifdef I3_HAVE_LIBDEFLATE
    return libdeflate_crc32(crc, p, n);
#else
    return crc32_by_table(crc, p, n);
#endif
}

} // namespace record
