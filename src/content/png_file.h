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
    // Indexed only: the alpha of the first entries, as the PNG's tRNS gives
    // them (the others are opaque); empty when it has no tRNS.
    std::vector<std::uint8_t> alpha;
};

// The alpha of entry `index` of an indexed picture. Without tRNS, index 0
// is the transparent one, as in the demo's frames.
inline std::uint8_t index_alpha(const Image& img, std::uint8_t index) {
    if (img.alpha.empty()) return index == 0 ? 0 : 255;
    return index < img.alpha.size() ? img.alpha[index] : 255;
}

// The entry an indexed picture's transparent pixels have: the first of
// alpha 0 (index 0 without tRNS), or nullopt when none is transparent.
inline std::optional<std::uint8_t> transparent_index(const Image& img) {
    for (std::size_t i = 0; i < 256; ++i)
        if (index_alpha(img, static_cast<std::uint8_t>(i)) == 0)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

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
