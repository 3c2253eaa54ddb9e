#include "game15/image.h"

#include "game15/buffers.h"
#include "game15/fast_bytes.h"
#include "game15/gamexms.h"
#include "game15/xms.h"
#include "pc/dos.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace game15 {

namespace {

// A real-mode address past the end of real-mode memory. A row move whose
// destination has no real-mode address is handed this one, which the
// driver refuses, as it would any address it cannot reach.
constexpr pc::FarPtr kUnreachable = pc::make_far(0xFFFF, 0xFFFF);

} // namespace

void put_img(std::int16_t x, std::int16_t y, const std::uint8_t* IMG) {
    const std::int32_t w = IMG[0];
    const std::int32_t h = IMG[1];
    const std::uint8_t* pixels = IMG + 10;
    const std::int32_t end = static_cast<std::int32_t>(kScreenBytes);
    // A record inside ScrBuf itself is drawn pixel by pixel, in order, so
    // that each pixel reads what the ones before it left.
    const auto record = reinterpret_cast<std::uintptr_t>(pixels);
    const auto scr = reinterpret_cast<std::uintptr_t>(ScrBuf);
    const bool overlaps =
        record < scr + kScreenBytes && scr < record + static_cast<std::uintptr_t>(w * h);
    for (std::int32_t i = 0; i < h; ++i) {
        // Pixel j of the row goes to offset at + j, in 32 bits: a row far
        // below the bottom must not wrap to the top. A column past either
        // edge lands on the neighbouring row, as long as the offset is
        // still inside the buffer; the row is cut to the columns whose
        // offsets are, and a pixel above the top or below the bottom is
        // skipped.
        const std::int32_t at = (static_cast<std::int32_t>(y) + i) * 320 + x;
        const std::int32_t from = std::max<std::int32_t>(0, -at);
        const std::int32_t to = std::min<std::int32_t>(w, end - at);
        if (from >= to) continue;
        const std::uint8_t* src = pixels + i * w;
        if (overlaps) {
            for (std::int32_t j = from; j < to; ++j)
                if (src[j] != 0) ScrBuf[at + j] = src[j];
        } else {
            FastBytes::blend_row(ScrBuf + at + from, src + from, to - from);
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
            static_cast<std::int32_t>(frame) * static_cast<std::int32_t>(kPageBytes) +
            (static_cast<std::int32_t>(y) + i) * 320 + x;
        const std::optional<pc::FarPtr> to = pc::host_to_far(IMG + 10 + i * xs, L);
        xms_move(static_cast<std::int32_t>(L), XMS_xp, static_cast<std::uint32_t>(from), 0,
                 to ? *to : kUnreachable);
    }
}

} // namespace game15
