#include "game15/pcx.h"

#include "game15/buffers.h"
#include "game15/gamexms.h"
#include "game15/startup.h"
#include "game15/xms.h"
#include "pc/dos.h"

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

void expand_pcx(std::FILE* pcx) {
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
            if (cnt == 1) {
                ScrBuf[i++] = static_cast<std::uint8_t>(ch); // a single pixel of C0h or more
            } else {
                std::memset(ScrBuf + i, static_cast<std::uint8_t>(ch), cnt);
                i += cnt;
            }
        } else {
            ScrBuf[i++] = static_cast<std::uint8_t>(ch);
        }
    } while (i < kScreenBytes);
    funlockfile(pcx);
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
