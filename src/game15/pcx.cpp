#include "game15/pcx.h"

#include "game15/buffers.h"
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
    if (!fp) fail_after_start(kFileNotFound, -1);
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
void expand_by_getc(std::FILE* pcx) {
    std::uint32_t i = 0; // bytes written to ScrBuf
    std::uint16_t cnt;   // run length
    std::int16_t ch;     // the code just read: 0-255, or -1 at end of file
    // One lock for the whole decode; getc_unlocked is getc without the
    // per-byte lock.
    flockfile(pcx);
    do {
        ch = static_cast<std::int16_t>(getc_unlocked(pcx));
        // Both top bits set starts a run; so does -1 at end of file, a run
        // of 63 whose value (-1 again) is written as 255.
        if ((ch & 0xC0) == 0xC0) {
            cnt = static_cast<std::uint16_t>(ch & 0x3F);
            ch = static_cast<std::int16_t>(getc_unlocked(pcx));
            // A run that would pass the end of ScrBuf is cut there.
            if (cnt > kScreenBytes - i) cnt = static_cast<std::uint16_t>(kScreenBytes - i);
            std::memset(ScrBuf + i, static_cast<std::uint8_t>(ch), cnt);
            i += cnt;
        } else {
            ScrBuf[i++] = static_cast<std::uint8_t>(ch);
        }
    } while (i < kScreenBytes);
    funlockfile(pcx);
}

// How many of the n bytes at p, from the first on, are single pixels
// (codes below C0h), eight at a time: a byte is a run code when its bits 7
// and 6 are both set.
std::size_t literal_span(const std::uint8_t* p, std::size_t n) {
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + k, 8);
        const std::uint64_t runs = w & (w << 1) & 0x8080808080808080u;
        if (runs) {
            if constexpr (std::endian::native == std::endian::little)
                return k + static_cast<std::size_t>(__builtin_ctzll(runs)) / 8;
            break;
        }
    }
    while (k < n && p[k] < 0xC0) ++k;
    return k;
}

// The stream read in blocks of this size into a buffer of the decoder's own.
constexpr std::size_t kBlock = 65536;
std::uint8_t block[kBlock];

} // namespace

// The codes are read with fread, a block at a time, and decoded from the
// block: single pixels copied a span at a time, runs as memset. The stream
// ends as the byte-at-a-time loop would leave it: when the decode stops
// before the end of the file, it is put back just after the last byte the
// decode used (its end-of-file mark clear); when the decode ran into the
// end, it is left there, at end of file.
void expand_pcx(std::FILE* pcx) {
    const long start = std::ftell(pcx);
    if (start < 0) {
        expand_by_getc(pcx);
        return;
    }
    std::uint32_t i = 0;     // bytes written to ScrBuf
    std::size_t have = 0;    // bytes in the block
    std::size_t at = 0;      // the next of them
    long used = 0;           // bytes of the stream used before the block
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
        if (at < have) {
            const std::size_t n = literal_span(block + at, std::min<std::size_t>(have - at, kScreenBytes - i));
            if (n) {
                std::memcpy(ScrBuf + i, block + at, n);
                i += static_cast<std::uint32_t>(n);
                at += n;
                continue;
            }
        }
        const int code = next();
        if (code < 0xC0 && code >= 0) {
            ScrBuf[i++] = static_cast<std::uint8_t>(code); // a single pixel at a block's start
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
