// The library's byte moves, for the PCX decoder and put_img, in two sets:
// FastBytes, with what GCC and Clang offer (vector types: SSE2 on x86-64,
// SIMD128 or plain code elsewhere) and what a POSIX C library offers (getc
// without the per-byte lock), and PortableBytes, in standard C++ that any
// compiler and C library build. The code that uses them is written once
// over either; FastBytes falls back to the portable part wherever the
// compiler or the library lacks its own. This is the library's one place of
// code that only some compilers or systems build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace game15 {

// A stream read a byte at a time with getc, which locks the stream for each
// byte.
class LockedByteReader {
  public:
    explicit LockedByteReader(std::FILE* f) : f_(f) {}
    LockedByteReader(const LockedByteReader&) = delete;
    LockedByteReader& operator=(const LockedByteReader&) = delete;
    int get() { return std::getc(f_); }

  private:
    std::FILE* f_;
};

struct PortableBytes {
    // Sixteen copies of one byte, to store in one go.
    struct Sixteen {
        std::uint8_t b[16];
    };
    static Sixteen sixteen(std::uint8_t v) {
        Sixteen s;
        std::memset(s.b, v, sizeof s.b);
        return s;
    }
    using Reader = LockedByteReader;

    // Stores every non-zero byte of src[0, n) over dst, leaving dst where
    // src is 0.
    static void blend_row(std::uint8_t* dst, const std::uint8_t* src, std::int32_t n) {
        for (std::int32_t k = 0; k < n; ++k)
            if (src[k] != 0) dst[k] = src[k];
    }
};

#if defined(__unix__) || defined(__APPLE__)
// The same under one lock, taken for as long as the reader lives: POSIX's
// getc_unlocked is getc without its lock.
class UnlockedByteReader {
  public:
    explicit UnlockedByteReader(std::FILE* f) : f_(f) { flockfile(f_); }
    ~UnlockedByteReader() { funlockfile(f_); }
    UnlockedByteReader(const UnlockedByteReader&) = delete;
    UnlockedByteReader& operator=(const UnlockedByteReader&) = delete;
    int get() { return getc_unlocked(f_); }

  private:
    std::FILE* f_;
};
#endif

struct FastBytes {
#if defined(__GNUC__) // GCC and Clang
    // A vector of sixteen bytes: made from one byte in a register, stored
    // with one instruction.
    typedef std::uint8_t Sixteen __attribute__((vector_size(16)));
    static Sixteen sixteen(std::uint8_t v) {
        return Sixteen{} + v;
    }

    // The same sixteen bytes at a time: dst = (dst where src == 0) | src,
    // which needs no branch.
    static void blend_row(std::uint8_t* dst, const std::uint8_t* src, std::int32_t n) {
        std::int32_t k = 0;
        for (; k + 16 <= n; k += 16) {
            Sixteen s, d;
            std::memcpy(&s, src + k, sizeof s);
            std::memcpy(&d, dst + k, sizeof d);
            d = (d & reinterpret_cast<Sixteen>(s == 0)) | s;
            std::memcpy(dst + k, &d, sizeof d);
        }
        PortableBytes::blend_row(dst + k, src + k, n - k);
    }
#else
    using Sixteen = PortableBytes::Sixteen;
    static Sixteen sixteen(std::uint8_t v) {
        return PortableBytes::sixteen(v);
    }
    static void blend_row(std::uint8_t* dst, const std::uint8_t* src, std::int32_t n) {
        PortableBytes::blend_row(dst, src, n);
    }
#endif
#if defined(__unix__) || defined(__APPLE__)
    using Reader = UnlockedByteReader;
#else
    using Reader = LockedByteReader;
#endif
};

static_assert(sizeof(PortableBytes::Sixteen) == 16 && sizeof(FastBytes::Sixteen) == 16);

} // namespace game15
