#include "host/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace host {

namespace {

constexpr std::uint32_t kPoly = 0xEDB88320u;

// Eight tables for slicing by eight: table k gives the CRC of a byte
// followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_tables() {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? kPoly ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr auto kTables = make_tables();

// Polynomial product a * b modulo the CRC polynomial, bits reflected.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    std::uint32_t m = 1u << 31;
    for (;;) {
        if (a & m) {
            product ^= b;
            if ((a & (m - 1)) == 0) break;
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ kPoly : b >> 1;
    }
    return product;
}

// x^(8n) modulo the polynomial: the operator that appends n zero bytes.
std::uint32_t x_to_the_8n(std::uint64_t n) {
    // x^(2^k) for k = 3, 4, ...: squares, starting from x^8 (one byte).
    std::uint32_t power = 1u << (31 - 8); // x^8
    std::uint32_t result = 1u << 31;       // x^0
    while (n) {
        if (n & 1) result = multiply(power, result);
        power = multiply(power, power);
        n >>= 1;
    }
    return result;
}

} // namespace

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = ~crc;
    while (n && (reinterpret_cast<std::uintptr_t>(p) & 7)) {
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
        --n;
    }
    while (n >= 8) {
        std::uint32_t lo;
        std::uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        lo ^= c;
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t len_b) {
    return multiply(x_to_the_8n(len_b), crc_a) ^ crc_b;
}

} // namespace host
