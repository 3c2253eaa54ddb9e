// Sprite image records: width byte, height byte, 8 reserved bytes, then
// width x height colour indices row by row; colour 0 is transparent.
#pragma once

#include <cstdint>

namespace game15 {

// Draws the record with its top-left pixel at (x, y) into ScrBuf, pixel by
// pixel, leaving the buffer as it was wherever the record holds colour 0.
// Pixel (j, i) of the record goes to offset (y + i) * 320 + x + j, computed
// in 32 bits: a column past the left or right edge lands on the
// neighbouring row, as put_pixel's does, while the offset stays inside the
// buffer. A pixel whose offset lies outside 0 to 63999 (a record partly
// above the top or below the bottom) is skipped, so nothing outside ScrBuf
// is ever written, wherever the record is placed.
void put_img(std::int16_t x, std::int16_t y, const std::uint8_t* IMG);

// Cuts the xs x ys rectangle at (x, y) of page `frame` of the game's block
// into a record at IMG: bytes 0 and 1 get xs and ys, bytes 2 to 9 are left
// alone, and each row is one XMS move of L = (xs & ~15) + 16 bytes from
// block offset frame * 64000 + (y + i) * 320 + x (32 bits) to byte
// 10 + i * xs, rows top to bottom. The moves carry up to 16 bytes past the
// record, so the buffer needs 10 + xs * (ys - 1) + L bytes when ys > 0.
// Moves go to real-mode addresses: the buffer must lie in the machine's
// real-mode memory. A row whose place there does not, or whose source
// reaches outside the block, is refused by the driver: that row's place is
// left as it was, xms_error holds the driver's code, host memory outside
// real-mode memory is never written, and the other rows are still moved.
void get_img(std::int16_t x, std::int16_t y, std::uint8_t xs, std::uint8_t ys, std::uint8_t* IMG,
             std::int16_t frame);

} // namespace game15
