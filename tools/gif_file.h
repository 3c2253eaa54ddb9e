// Animated GIFs through giflib: one global 256-colour palette, one image per
// frame, each with its own delay in hundredths of a second. A frame is
// stored as the rectangle that changed since the one before it.
#pragma once

#include "palette.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tools {

class GifWriter {
  public:
    GifWriter(int width, int height, const Palette& palette);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void add_frame(std::span<const std::uint8_t> pixels, int delay_cs);
    // The finished file.
    std::vector<std::uint8_t> finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The delay of tick k (from 0) so that the frames keep the timer's 18.2065
// ticks a second: 5 or 6 hundredths, the rounding errors never adding up.
int tick_delay_cs(long long k);

} // namespace tools
