// Sprite image records: width byte, height byte, 8 reserved bytes, then
// width x height colour indices row by row; colour 0 is transparent.
#pragma once

#include <cstdint>

namespace game15 {

void put_img(std::int16_t x, std::int16_t y, const std::uint8_t* IMG);
void get_img(std::int16_t x, std::int16_t y, std::uint8_t xs, std::uint8_t ys, std::uint8_t* IMG,
             std::int16_t frame);

} // namespace game15
