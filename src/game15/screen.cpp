#include "game15/screen.h"

#include "game15/buffers.h"
#include "game15/pcx.h"
#include "pc/dos.h"

#include <cstring>
#include <optional>

namespace game15 {

void init_256() {
    pc::Regs r;
    r.ax = 0x0013;
    pc::int86(0x10, r);
}

void close_256() {
    pc::Regs r;
    r.ax = 0x0003;
    pc::int86(0x10, r);
}

void put_pixel(std::int16_t x, std::int16_t y, std::uint8_t color) {
    // The offset is taken in 32 bits. A pixel off the screen whose offset
    // still falls inside ScrBuf lands on a neighbouring row; one whose
    // offset falls outside ScrBuf is dropped.
    const std::int32_t offset = static_cast<std::int32_t>(y) * 320 + x;
    if (offset < 0 || offset >= static_cast<std::int32_t>(kScreenBytes)) return;
    ScrBuf[offset] = color;
}

void rect(std::int16_t x, std::int16_t y, std::int16_t xx, std::int16_t yy, std::uint8_t color) {
    const int x0 = x < xx ? x : xx, x1 = x < xx ? xx : x;
    const int y0 = y < yy ? y : yy, y1 = y < yy ? yy : y;
    for (int c = x0; c <= x1; ++c) {
        put_pixel(static_cast<std::int16_t>(c), y, color);
        put_pixel(static_cast<std::int16_t>(c), yy, color);
    }
    for (int r = y0; r <= y1; ++r) {
        put_pixel(x, static_cast<std::int16_t>(r), color);
        put_pixel(xx, static_cast<std::int16_t>(r), color);
    }
}

void set_pal(ColorRegister* p) {
    // The BIOS reads the table from real-mode memory. A table that lives
    // elsewhere (p256 is a host global) goes through the transfer buffer,
    // as a DOS extender passes data to a real-mode service.
    constexpr std::size_t kTableBytes = 256 * sizeof(ColorRegister);
    std::optional<pc::FarPtr> table = pc::host_to_far(p, kTableBytes);
    if (!table) {
        const pc::FarPtr transfer = pc::make_far(pc::kTransferSeg, 0);
        std::memcpy(pc::far_to_host(transfer, kTableBytes), p, kTableBytes);
        table = transfer;
    }
    pc::Regs r;
    r.ax = 0x1012;
    r.bx = 0;
    r.cx = 256;
    r.es = pc::far_segment(*table);
    r.dx = pc::far_offset(*table);
    pc::int86(0x10, r);
}

void set_plt() {
    // The shift works on p256 itself: a second call without a new picture
    // shifts the 6-bit values again and darkens the screen.
    for (ColorRegister& c : p256.Palette) {
        c.red = static_cast<std::uint8_t>(c.red >> 2);
        c.green = static_cast<std::uint8_t>(c.green >> 2);
        c.blue = static_cast<std::uint8_t>(c.blue >> 2);
    }
    set_pal(p256.Palette);
}

} // namespace game15
