// The VGA 256-colour screen and its palette: mode 13h and text mode through
// the video BIOS, drawing into ScrBuf, loading the DAC.
#pragma once

#include "pc/memory.h"

#include <cstddef>
#include <cstdint>

namespace game15 {

struct ColorRegister {
    std::uint8_t red, green, blue;
};
static_assert(sizeof(ColorRegister) == 3);
static_assert(offsetof(ColorRegister, red) == 0 && offsetof(ColorRegister, green) == 1 &&
              offsetof(ColorRegister, blue) == 2);

// Video memory of mode 13h, A000:0000, from program start.
extern pc::FarPtr Scr;

void init_256();
void close_256();
// Stores into ScrBuf at y * 320 + x (a column outside 0-319 lands on a
// neighbouring row); a pixel whose offset, computed in 32 bits, lies
// outside 0-63999 is ignored, so nothing outside ScrBuf is ever written.
void put_pixel(std::int16_t x, std::int16_t y, std::uint8_t color);
void rect(std::int16_t x, std::int16_t y, std::int16_t xx, std::int16_t yy, std::uint8_t color);
void set_pal(ColorRegister* p);
void set_plt();

} // namespace game15
