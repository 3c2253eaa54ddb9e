// One palette for a whole set: the background and every frame of every act
// share the 256 colours the demo loads from back.pcx, so the set's palette
// is made from all of their colours together.
//
// - Exact, when the set uses at most 256 colours (a sprite's visible
//   colours on indices 1-255, since index 0 is transparent): every pixel
//   keeps its colour. An indexed background keeps its indices and its
//   palette's other entries wherever the frames leave them room; an indexed
//   frame keeps an index whose entry has the frame's colour.
// - Reduced, when there are more: a median cut of our own (boxes of the
//   colour histogram, weighted by pixels, split where the squared error of
//   the two halves is least) to 255 colours on indices 1-255, with black at
//   index 0; every pixel then takes the nearest colour.
// - Pinned, with a palette given: every pixel takes the nearest colour of it.
//
// The result depends only on the pictures and their order (the background,
// then the acts and frames in order), so a set builds the same every time.
#pragma once

#include "palette.h"
#include "png_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct SetPicture {
    const Image* image = nullptr;
    // A sprite frame: alpha 0 is transparent (for an indexed PNG, the entry
    // its tRNS makes transparent, or index 0 without tRNS), and
    // the visible pixels go to indices 1-255. Otherwise the background.
    bool sprite = false;
};

enum class PaletteMethod { Exact, Reduced, Pinned };

struct SetColours {
    Palette palette; // 256 entries
    PaletteMethod method = PaletteMethod::Exact;
    std::size_t colours = 0;                        // distinct visible colours in the set
    std::vector<std::vector<std::uint8_t>> indices; // per picture, one index a pixel
    std::vector<std::vector<MovedColour>> moved;    // per picture, the largest error first
};

// The visible colour of pixel `i` of a picture, or nullopt where a sprite
// is transparent.
std::optional<Rgb> picture_colour(const SetPicture& p, std::size_t i);

SetColours make_set_colours(const std::vector<SetPicture>& pictures,
                            const std::optional<Palette>& pinned);

// A median cut of the weighted colours to at most `count` colours (the
// means of the boxes, in the order the boxes were made).
std::vector<Rgb> median_cut(std::vector<std::pair<Rgb, std::uint64_t>> histogram,
                            std::size_t count);

} // namespace tools
