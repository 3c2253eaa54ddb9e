/*
 * Paints a solid border over the outermost pixels of an RGB picture in place, its colour telling
 * success from failure.
 */
#include "window/notice_frame.h"

#include "pc/vga.h"

namespace host {

void draw_notice_frame(std::span<std::uint8_t> rgb, bool saved) {
    constexpr int w = pc::Vga::kWidth, h = pc::Vga::kHeight;
    // A buffer too short for a whole picture is left untouched, so the writes below stay within
    // the span.
    if (rgb.size() < static_cast<std::size_t>(w) * h * 3) return;
    const std::uint32_t c = saved ? kNoticeSaved : kNoticeNotSaved;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < kNoticeFrameWidth || x >= w - kNoticeFrameWidth ||
                              y < kNoticeFrameWidth || y >= h - kNoticeFrameWidth;
            if (!edge) continue;
            const std::size_t i = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3;
            // The colour constants are 0xRRGGBB, so red is the high byte.
            rgb[i] = static_cast<std::uint8_t>(c >> 16);
            rgb[i + 1] = static_cast<std::uint8_t>(c >> 8);
            rgb[i + 2] = static_cast<std::uint8_t>(c);
        }
}

} // namespace host
