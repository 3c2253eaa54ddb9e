// Scales the 320 x 200 picture on the processor, for a display with no GPU
// behind it (SDL's software renderer, or OpenGL on a software rasterizer,
// as under Xvfb), where a renderer's own scaling costs several times more.
//
// Sharp bilinear as layout.h describes it, in one pass: each output
// column and row takes two source pixels and a weight, found once per output
// size; a weight is 0 except where the whole-factor blow-up's linear step
// falls between two source pixels. Source rows are scaled across, then
// blended or copied down, so most output rows are a plain copy. Nearest:
// one source pixel per output pixel.
//
// Only the part of the output that a changed part of the source reaches is
// scaled again: the demo redraws its whole screen every tick, but from one
// frame to the next only the sprite's surroundings change.
//
// Pixels are 32-bit 0x00RRGGBB (SDL's RGB888).
#pragma once

#include "window/module.h"
#include "window/layout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace window {

class Scaler {
  public:
    // One output pixel's two sources along an axis, and the weight of the
    // second, 0 to 256.
    struct Tap {
        std::uint16_t a = 0, b = 0;
        std::uint16_t weight = 0;
    };

    // The taps of an axis of `in` source pixels scaled to `out` (>= 1).
    static std::vector<Tap> taps(int in, int out, i3_window_filter filter);

    // Makes the tables for an output of `out` pixels (nothing when they are
    // already made for it).
    void configure(Size out, i3_window_filter filter);
    Size size() const { return size_; }

    // Scales the part of the output that source rectangle `part` reaches
    // and returns it. `picture`: 320 x 200 pixels, rows top first. `out`:
    // size().h rows of size().w pixels, `pitch` bytes from one row to the
    // next.
    Rect scale(const std::uint32_t* picture, std::uint32_t* out, std::size_t pitch, Rect part);
    // The whole output.
    Rect scale(const std::uint32_t* picture, std::uint32_t* out, std::size_t pitch);

  private:
    Size size_;
    i3_window_filter filter_ = I3_WINDOW_SHARP_BILINEAR;
    std::vector<Tap> cols_, rows_;
    std::vector<std::uint32_t> across_; // source rows scaled across
};

// The smallest rectangle of a 320 x 200 picture that holds every pixel in
// which `a` and `b` differ; nothing when they are the same.
std::optional<Rect> changed_part(const std::uint32_t* a, const std::uint32_t* b);

// a and b mixed, b with weight w of 256 (exactly a at 0, b at 256).
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = ((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
    const std::uint32_t g = ((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8 & 0x00FF00u;
    return rb | g;
}

} // namespace window
