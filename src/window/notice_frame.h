// F12's sign on the picture itself, for a window in fullscreen, where no
// title shows: a frame round the picture, green when the PNG was saved and
// red when it was not, drawn into the picture the window is sent (never
// into video memory, a trace or a recording) for as long as the title's
// notice lasts.
#pragma once

#include <cstdint>
#include <span>

namespace host {

// The frame's width, in the picture's pixels.
constexpr int kNoticeFrameWidth = 3;
constexpr std::uint32_t kNoticeSaved = 0x30D050;    // green
constexpr std::uint32_t kNoticeNotSaved = 0xE03030; // red

// Draws the frame into `rgb`, a 320 x 200 picture of R, G, B bytes.
void draw_notice_frame(std::span<std::uint8_t> rgb, bool saved);

} // namespace host
