#include "record/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define I3_CRC32_FOLD 1
#include <cpuid.h>
#include <immintrin.h>
#endif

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

#ifdef I3_CRC32_FOLD
// Folding with carry-less multiplication (PCLMULQDQ), after Intel's "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ": the message is
// cut into 128-bit lanes, and a lane D bits before another is folded onto it
// by multiplying its two halves by x^(D+32) and x^(D-32) modulo the
// polynomial; what is left at the end is one 128-bit value, reduced to the
// CRC by one more fold and a Barrett reduction. The constants are those
// powers, bit-reflected as the CRC is (33 bits).

// x^n modulo the 33-bit polynomial 104C11DB7h, bit-reflected over 33 bits.
constexpr std::uint64_t x_to_the(int n) {
    std::uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r >> 32) r ^= 0x104C11DB7u;
    }
    std::uint64_t reflected = 0;
    for (int b = 0; b < 33; ++b)
        if (r & (std::uint64_t{1} << b)) reflected |= std::uint64_t{1} << (32 - b);
    return reflected;
}

// The pair of constants that folds a lane onto the one `bits` later.
struct FoldBy {
    std::uint64_t lo, hi;
};
constexpr FoldBy fold_by(int bits) {
    return {x_to_the(bits + 32), x_to_the(bits - 32)};
}

constexpr FoldBy k128 = fold_by(128), k256 = fold_by(256), k384 = fold_by(384), k512 = fold_by(512),
                 k2048 = fold_by(2048);
constexpr std::uint64_t kX64 = x_to_the(64);
constexpr std::uint64_t kBarrettU = 0x1F7011641u; // floor(x^64 / P), reflected
constexpr std::uint64_t kBarrettP = 0x1DB710641u; // P, reflected

__attribute__((target("pclmul,sse4.1"))) inline __m128i constants(FoldBy k) {
    return _mm_set_epi64x(static_cast<long long>(k.hi), static_cast<long long>(k.lo));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold128(__m128i v, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x00), _mm_clmulepi64_si128(v, k, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i load128(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The last 16-byte lanes, and the reduction of one lane to the CRC.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t finish_fold(__m128i x, const std::uint8_t* p,
                                                                   std::size_t n) {
    const __m128i k = constants(k128);
    for (; n >= 16; n -= 16, p += 16)
        x = _mm_xor_si128(fold128(x, k), load128(p));
    // 128 bits to 64, appending 32 zero bits.
    x = _mm_xor_si128(_mm_clmulepi64_si128(k, x, 0x01), _mm_srli_si128(x, 8));
    // 64 to 32 + 32.
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i high = _mm_srli_si128(x, 4);
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32),
                                           _mm_set_epi64x(0, static_cast<long long>(kX64)), 0x00),
                      high);
    // Barrett reduction to 32 bits.
    const __m128i up =
        _mm_set_epi64x(static_cast<long long>(kBarrettU), static_cast<long long>(kBarrettP));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), up, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), up, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(t, x), 1));
}

// The register `c` carried over n bytes, n >= 64 and a multiple of 16; four
// 128-bit lanes at a time.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t
fold_sse(std::uint32_t c, const std::uint8_t* p, std::size_t n) {
    __m128i x0 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = load128(p + 16), x2 = load128(p + 32), x3 = load128(p + 48);
    p += 64;
    n -= 64;
    const __m128i k = constants(k512);
    for (; n >= 64; n -= 64, p += 64) {
        x0 = _mm_xor_si128(fold128(x0, k), load128(p));
        x1 = _mm_xor_si128(fold128(x1, k), load128(p + 16));
        x2 = _mm_xor_si128(fold128(x2, k), load128(p + 32));
        x3 = _mm_xor_si128(fold128(x3, k), load128(p + 48));
    }
    const __m128i k1 = constants(k128);
    x1 = _mm_xor_si128(fold128(x0, k1), x1);
    x2 = _mm_xor_si128(fold128(x1, k1), x2);
    x3 = _mm_xor_si128(fold128(x2, k1), x3);
    return finish_fold(x3, p, n);
}

#define I3_AVX512 "pclmul,sse4.1,avx512f,avx512vl,avx512bw,vpclmulqdq"

__attribute__((target(I3_AVX512))) inline __m512i constants512(FoldBy k) {
    const auto lo = static_cast<long long>(k.lo), hi = static_cast<long long>(k.hi);
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

__attribute__((target(I3_AVX512))) inline __m512i load512(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}

// v folded by the constants k onto w: both products and w in one
// three-way exclusive or.
__attribute__((target(I3_AVX512))) inline __m512i fold512(__m512i v, __m512i k, __m512i w) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(v, k, 0x00),
                                     _mm512_clmulepi64_epi128(v, k, 0x11), w, 0x96);
}

// The same with 512-bit registers (VPCLMULQDQ), sixteen lanes at a time;
// n >= 256 and a multiple of 16.
__attribute__((target(I3_AVX512))) std::uint32_t fold_avx512(std::uint32_t c, const std::uint8_t* p,
                                                             std::size_t n) {
    __m512i x0 = _mm512_xor_si512(load512(p),
                                  _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
    __m512i x1 = load512(p + 64), x2 = load512(p + 128), x3 = load512(p + 192);
    p += 256;
    n -= 256;
    const __m512i k = constants512(k2048);
    for (; n >= 256; n -= 256, p += 256) {
        x0 = fold512(x0, k, load512(p));
        x1 = fold512(x1, k, load512(p + 64));
        x2 = fold512(x2, k, load512(p + 128));
        x3 = fold512(x3, k, load512(p + 192));
    }
    const __m512i k1 = constants512(k512);
    x1 = fold512(x0, k1, x1);
    x2 = fold512(x1, k1, x2);
    x3 = fold512(x2, k1, x3);
    for (; n >= 64; n -= 64, p += 64)
        x3 = fold512(x3, k1, load512(p));
    // Four lanes into one: each folded onto the last by its distance.
    alignas(64) std::uint8_t lanes[64];
    _mm512_store_si512(lanes, x3);
    const __m128i x = _mm_xor_si128(
        _mm_xor_si128(fold128(load128(lanes), constants(k384)),
                      fold128(load128(lanes + 16), constants(k256))),
        _mm_xor_si128(fold128(load128(lanes + 32), constants(k128)), load128(lanes + 48)));
    return finish_fold(x, p, n);
}

enum class Fold { None, Sse, Avx512 };

Fold best_fold() {
    if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1")) return Fold::None;
    unsigned a, b, c, d;
    const bool vpclmul = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (c & (1u << 10));
    if (vpclmul && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw"))
        return Fold::Avx512;
    return Fold::Sse;
}

const Fold kFold = best_fold();
#endif

} // namespace

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = ~crc;
#ifdef I3_CRC32_FOLD
    if (kFold == Fold::Avx512 && n >= 256) {
        const std::size_t m = n & ~std::size_t{15};
        c = fold_avx512(c, p, m);
        p += m;
        n -= m;
    } else if (kFold != Fold::None && n >= 64) {
        const std::size_t m = n & ~std::size_t{15};
        c = fold_sse(c, p, m);
        p += m;
        n -= m;
    }
#endif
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
