#include "game15/pcx.h"

#include "game15/buffers.h"
#include "game15/fast_bytes.h"
#include "game15/gamexms.h"
#include "game15/startup.h"
#include "game15/xms.h"
#include "pc/dos.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace game15 {

namespace {

constexpr const char* kFileNotFound = "\n       File Not Find File !!\n";

// Opens a picture and reads its header into PCX and its last 769 bytes into
// p256, leaving the stream at the first byte of picture data; ends the
// program when the file cannot be opened. A file too short for the header
// leaves PCX zero past the bytes it has; one too short for the trailer
// leaves p256 all zero.
std::FILE* open_pcx(const char* pcx_name) {
    std::FILE* fp = pc::fopen(pcx_name, "rb");
    if (!fp) fail_to_open(pcx_name, kFileNotFound, -1);
    const std::size_t header_bytes = std::fread(&PCX, 1, sizeof PCX, fp);
    std::memset(reinterpret_cast<std::uint8_t*>(&PCX) + header_bytes, 0, sizeof PCX - header_bytes);
    // The trailer is the last 769 bytes, found by position alone.
    std::size_t trailer_bytes = 0;
    if (std::fseek(fp, -769L, SEEK_END) == 0) trailer_bytes = std::fread(&p256, 1, sizeof p256, fp);
    if (trailer_bytes != sizeof p256) std::memset(&p256, 0, sizeof p256);
    std::fseek(fp, 128L, SEEK_SET);
    return fp;
}

} // namespace

namespace {

// The decode as the byte-at-a-time loop it is: for a stream whose position
// cannot be told (a pipe), where reading ahead could not be undone.
template <class Bytes> void expand_by_getc(std::FILE* pcx) {
    std::uint32_t i = 0; // bytes written to ScrBuf
    std::uint16_t cnt;   // run length
    std::int16_t ch;     // the code just read: 0-255, or -1 at end of file
    typename Bytes::Reader in(pcx);
    do {
        ch = static_cast<std::int16_t>(in.get());
        // Both top bits set starts a run; so does -1 at end of file, a run
        // of 63 whose value (-1 again) is written as 255.
        if ((ch & 0xC0) == 0xC0) {
            cnt = static_cast<std::uint16_t>(ch & 0x3F);
            ch = static_cast<std::int16_t>(in.get());
            // A run that would pass the end of ScrBuf is cut there.
            if (cnt > kScreenBytes - i) cnt = static_cast<std::uint16_t>(kScreenBytes - i);
            std::memset(ScrBuf + i, static_cast<std::uint8_t>(ch), cnt);
            i += cnt;
        } else {
            ScrBuf[i++] = static_cast<std::uint8_t>(ch);
        }
    } while (i < kScreenBytes);
}

// 64 bytes of v at d: a whole run (63 at most) in four stores, without a
// call; the bytes past the run are written over by the pixels after it.
template <class Bytes> inline void fill64(std::uint8_t* d, std::uint8_t v) {
    const typename Bytes::Sixteen x = Bytes::sixteen(v);
    for (int k = 0; k < 64; k += 16)
        std::memcpy(d + k, &x, sizeof x);
}

// For each code byte: whether it starts a run, how many pixels it gives
// (its low six bits for a run, else 1), and for each value sixteen bytes
// of it, to store in one go.
template <class Bytes> struct CodeTables {
    std::uint8_t is_run[256];
    std::uint8_t length[256];
    typename Bytes::Sixteen sixteen[256];
};

template <class Bytes> const CodeTables<Bytes>& code_tables() {
    static const CodeTables<Bytes> tables = [] {
        CodeTables<Bytes> t{};
        for (unsigned c = 0; c < 256; ++c) {
            t.is_run[c] = (c & 0xC0) == 0xC0;
            t.length[c] = static_cast<std::uint8_t>(t.is_run[c] ? c & 0x3F : 1);
            t.sixteen[c] = Bytes::sixteen(static_cast<std::uint8_t>(c));
        }
        return t;
    }();
    return tables;
}

// The eight bytes at p as one word, byte k in bits 8k to 8k + 7.
inline std::uint64_t little_endian64(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int k = 0; k < 8; ++k)
            swapped |= ((w >> (8 * k)) & 0xFF) << (56 - 8 * k);
        w = swapped;
    }
    return w;
}

// Bit k set when byte k of the eight at p (in memory order) has both top
// bits set.
inline unsigned run_mask(const std::uint8_t* p) {
    const std::uint64_t w = little_endian64(p);
    const std::uint64_t tops = w & (w << 1) & 0x8080808080808080u;
    // Gathers bit 7 of each byte into the top byte: byte k lands on bit 56 + k.
    return static_cast<unsigned>(((tops >> 7) * 0x0102040810204080u) >> 56);
}

// Which of 64 bytes of codes are run values, the byte after a run code:
// bit j for byte j. `runs` marks the bytes with both top bits set;
// `value_first` is 1 when byte 0 is the value of a run code before it.
//
// After any byte below C0h, whether a single pixel or a value, a code
// starts; in a stretch of bytes of C0h or more that starts there, codes and
// values alternate, and the byte after the stretch is a value when the
// stretch is odd in length. Adding 1 at a stretch's first bit carries
// through the stretch to the byte after it, so (runs + starts) ^ runs marks
// each stretch with that byte; the values are then the stretch's bytes at
// odd distances from its start, found by the start's parity.
inline std::uint64_t run_values(std::uint64_t runs, std::uint64_t value_first) {
    constexpr std::uint64_t kEven = 0x5555555555555555u, kOdd = ~kEven;
    runs &= ~value_first; // a value of C0h or more starts no stretch
    const std::uint64_t starts = runs & ~(runs << 1);
    const std::uint64_t from_even = (runs + (starts & kEven)) ^ runs;
    const std::uint64_t from_odd = (runs + (starts & kOdd)) ^ runs;
    return (from_even & kOdd) | (from_odd & kEven) | value_first;
}

// The stream read in blocks of this size into a buffer of the decoder's own.
constexpr std::size_t kBlock = 65536;
std::uint8_t block[kBlock];

// The codes are read with fread, a block at a time, and decoded from the
// block, each run written without a call. The stream ends as the
// byte-at-a-time loop would leave it: when the decode stops before the end
// of the file, it is put back just after the last byte the decode used (its
// end-of-file mark clear); when the decode ran into the end, it is left
// there, at end of file.
template <class Bytes> void expand_by_blocks(std::FILE* pcx) {
    const long start = std::ftell(pcx);
    if (start < 0) {
        expand_by_getc<Bytes>(pcx);
        return;
    }
    const CodeTables<Bytes>& codes_of = code_tables<Bytes>();
    std::uint32_t i = 0;           // bytes written to ScrBuf
    std::size_t have = 0;          // bytes in the block
    std::size_t at = 0;            // the next of them
    long used = 0;                 // bytes of the stream used before the block
    std::uint64_t value_first = 0; // 1 when block[at] is a run value already used
    bool end_of_file = false;
    // The next byte of the stream, or -1 at its end.
    auto next = [&]() -> int {
        if (at == have) {
            used += static_cast<long>(have);
            at = 0;
            have = end_of_file ? 0 : std::fread(block, 1, kBlock, pcx);
            if (have == 0) {
                end_of_file = true;
                return -1;
            }
        }
        return block[at++];
    };
    while (i < kScreenBytes) {
        // 64 bytes at a time while they, the value byte after them, and
        // their pixels fit: at most 32 runs of 63, and the 64 bytes the last
        // one writes.
        if (have - at >= 65 && kScreenBytes - i >= 32 * 63 + 64) {
            const std::uint8_t* p = block + at;
            std::uint64_t runs = 0;
            for (unsigned k = 0; k < 8; ++k)
                runs |= std::uint64_t{run_mask(p + 8 * k)} << (8 * k);
            const std::uint64_t values = run_values(runs, value_first);
            // A run code in the last byte takes the first of the next 64.
            value_first = (runs >> 63) & ~(values >> 63);
            for (std::uint64_t codes = ~values; codes != 0; codes &= codes - 1) {
                const auto j = static_cast<unsigned>(std::countr_zero(codes));
                // Without a branch: a run's value is the byte after its
                // code, a single pixel's the code itself.
                const std::uint8_t code = p[j];
                const std::uint8_t value = p[j + codes_of.is_run[code]];
                const std::uint32_t cnt = codes_of.length[code];
                std::memcpy(ScrBuf + i, &codes_of.sixteen[value], 16);
                if (cnt > 16) fill64<Bytes>(ScrBuf + i, value);
                i += cnt;
            }
            at += 64;
            continue;
        }
        // The value of a run code at the end of the last 64, already used.
        at += value_first;
        value_first = 0;
        if (have - at >= 2) {
            // A code and the byte after it are in the block.
            const std::uint8_t code = block[at];
            if (code < 0xC0) {
                ScrBuf[i++] = code; // a single pixel
                ++at;
                continue;
            }
            std::uint32_t cnt = code & 0x3Fu;
            const std::uint8_t value = block[at + 1];
            at += 2;
            if (kScreenBytes - i >= 64) {
                fill64<Bytes>(ScrBuf + i, value);
            } else {
                if (cnt > kScreenBytes - i) cnt = kScreenBytes - i; // cut at the end of ScrBuf
                std::memset(ScrBuf + i, value, cnt);
            }
            i += cnt;
            continue;
        }
        // At the block's end: a byte at a time, reading the next block.
        const int code = next();
        if (code >= 0 && code < 0xC0) {
            ScrBuf[i++] = static_cast<std::uint8_t>(code);
            continue;
        }
        // A run; at the end of the file -1, a run of 63 of colour 255.
        std::uint32_t cnt = static_cast<std::uint32_t>(code & 0x3F);
        const int value = next();
        if (cnt > kScreenBytes - i) cnt = kScreenBytes - i; // cut at the end of ScrBuf
        std::memset(ScrBuf + i, static_cast<std::uint8_t>(value), cnt);
        i += cnt;
        // From the end of the file on, every code is such a run.
        if (end_of_file) {
            std::memset(ScrBuf + i, 0xFF, kScreenBytes - i);
            i = kScreenBytes;
        }
    }
    if (!end_of_file) std::fseek(pcx, start + used + static_cast<long>(at), SEEK_SET);
}

} // namespace

void expand_pcx(std::FILE* pcx) {
    expand_by_blocks<FastBytes>(pcx);
}

void expand_pcx_portable(std::FILE* pcx) {
    expand_by_blocks<PortableBytes>(pcx);
}

void pcx2xms(const char* pcx_name, int _frame) {
    std::FILE* fp = open_pcx(pcx_name);
    expand_pcx(fp);
    const std::int32_t page = static_cast<std::int16_t>(_frame);
    xms_move(static_cast<std::int32_t>(kScreenBytes), 0, ScrBuf_far, XMS_xp,
             static_cast<std::uint32_t>(page * static_cast<std::int32_t>(kPageBytes)));
    std::fclose(fp);
}

void pcx2buf(const char* pcx_name) {
    std::FILE* fp = open_pcx(pcx_name);
    expand_pcx(fp);
    std::fclose(fp);
}

void load_320(int kk) {
    const std::int32_t page = static_cast<std::int16_t>(kk);
    for (std::uint16_t i = 0; i < 200; ++i)
        xms_move(320, XMS_xp,
                 static_cast<std::uint32_t>(page * static_cast<std::int32_t>(kPageBytes) + i * 320),
                 0, ScrBuf_far + i * 320u);
    pc::_fmemcpy(Scr, ScrBuf_far, static_cast<std::uint16_t>(kScreenBytes));
}

} // namespace game15
