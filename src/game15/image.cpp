#include "game15/image.h"

#include "game15/buffers.h"
#include "game15/gamexms.h"
#include "game15/xms.h"
#include "pc/dos.h"

#include <optional>

namespace game15 {

namespace {

// A real-mode address past the end of real-mode memory. A row move whose
// destination has no real-mode address is handed this one, which the
// driver refuses, as it would any address it cannot reach.
constexpr pc::FarPtr kUnreachable = pc::make_far(0xFFFF, 0xFFFF);

} // namespace

void put_img(std::int16_t x, std::int16_t y, const std::uint8_t* IMG) {
    const int w = IMG[0];
    const int h = IMG[1];
    const std::uint8_t* pixels = IMG + 10;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const std::uint8_t p = pixels[i * w + j];
            if (p == 0) continue; // transparent
            // In 32 bits: a row far below the bottom must not wrap to the top.
            const std::int32_t at = (static_cast<std::int32_t>(y) + i) * 320 + x + j;
            // A column past either edge lands on the neighbouring row, as
            // long as the offset is still inside the buffer; a pixel above
            // the top or below the bottom is skipped.
            if (at < 0 || at >= static_cast<std::int32_t>(kScreenBytes)) continue;
            ScrBuf[at] = p;
        }
    }
}

void get_img(std::int16_t x, std::int16_t y, std::uint8_t xs, std::uint8_t ys, std::uint8_t* IMG,
             std::int16_t frame) {
    IMG[0] = xs;
    IMG[1] = ys;
    // Bytes 2 to 9 are the caller's.

    // The row move length: the smallest multiple of 16 above the width. The
    // XMS move takes even lengths only.
    const std::uint32_t L = (xs & ~15u) + 16;

    // Each move carries L - xs bytes past the row; they fall on the start of
    // the next row's place, which the next move overwrites, so the rows are
    // fetched top to bottom. The last row's extras go into the capture room.
    for (int i = 0; i < ys; ++i) {
        const std::int32_t from =
            static_cast<std::int32_t>(frame) * 64000 + (static_cast<std::int32_t>(y) + i) * 320 + x;
        const std::optional<pc::FarPtr> to = pc::host_to_far(IMG + 10 + i * xs, L);
        xms_move(static_cast<std::int32_t>(L), XMS_xp, static_cast<std::uint32_t>(from), 0,
                 to ? *to : kUnreachable);
    }
}

} // namespace game15
