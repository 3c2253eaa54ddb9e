// PNG pictures through libpng. An indexed PNG is read as its palette
// indices, never through RGB; any other PNG as 8-bit RGBA.
#pragma once

#include "palette.h"

#include <cstdint>
#include <functional>
#include <optional>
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

// The sizes of picture a caller takes. `check` is given the width and
// height the PNG's header claims before a pixel is read or room is made for
// one, and throws an InputError to refuse them; libpng itself is held to
// max_width x max_height as well.
struct SizeRule {
    std::uint32_t max_width = 0, max_height = 0;
    std::function<void(long long width, long long height)> check;
};

// Reads a PNG from memory; a bad one is an InputError naming `name`.
Image read_png(std::span<const std::uint8_t> bytes, const std::string& name, const SizeRule& rule);

// The palette of an indexed PNG, nullopt for any other PNG. Only the chunks
// before the image data are read, so the picture may be of any size.
std::optional<Palette> read_png_palette(std::span<const std::uint8_t> bytes,
                                        const std::string& name);

// An 8-bit indexed PNG of `palette.count` palette entries; with
// `transparent_zero`, index 0 is marked transparent (tRNS) for viewers.
std::vector<std::uint8_t> write_indexed_png(int width, int height,
                                            std::span<const std::uint8_t> indices,
                                            const Palette& palette, bool transparent_zero);

} // namespace tools
