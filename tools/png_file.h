// PNG pictures through libpng. An indexed PNG is read as its palette
// indices, never through RGB; any other PNG as 8-bit RGBA.
#pragma once

#include "palette.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct Image {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> pixels; // indexed: one index a pixel; else RGBA, 4 bytes a pixel
    Palette palette;                  // indexed only: the PNG's PLTE
};

bool is_png(std::span<const std::uint8_t> bytes);

// Reads a PNG from memory; a bad one is an InputError naming `name`.
Image read_png(std::span<const std::uint8_t> bytes, const std::string& name);

// An 8-bit indexed PNG of `palette.count` palette entries; with
// `transparent_zero`, index 0 is marked transparent (tRNS) for viewers.
std::vector<std::uint8_t> write_indexed_png(int width, int height,
                                            std::span<const std::uint8_t> indices,
                                            const Palette& palette, bool transparent_zero);

} // namespace tools
