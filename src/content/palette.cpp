/*
 * Obtains palettes, maps true colours onto them and reports what that changed. NearestColour picks
 * an entry for a colour and caches the choice. MovedColours takes such a choice pixel by pixel and
 * keeps one record per source colour, which moved_text then turns into a message. Both measure
 * error with squared_distance, and the square root is taken only for display.
 */
#include "palette.h"

#include "errors.h"
#include "pcx_file.h"
#include "png_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace content {

Palette grey_ramp() {
    Palette p;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        p.colours[static_cast<std::size_t>(i)] = {v, v, v};
    }
    return p;
}

Palette palette_from_file(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (is_png(bytes)) {
        const std::optional<Palette> palette = read_png_palette(bytes, name);
        if (!palette)
            throw InputError(name, "is not an indexed PNG, so it has no palette to map to");
        return *palette;
    }
    // A PCX file is recognised by its first byte alone here; read_pcx_palette then checks the
    // length.
    if (!bytes.empty() && bytes[0] == 10) return read_pcx_palette(bytes, name);
    throw InputError(name, "is neither a PCX file nor a PNG; a palette comes from one of those");
}

// The channels promote to int, so the differences may be negative; the largest sum, 3 x 255 x 255
// = 195075, fits easily.
std::uint32_t squared_distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
}

// The palette is held by reference and must outlive this object. Requiring an entry at first_ lets
// map start from it without a further check.
NearestColour::NearestColour(const Palette& palette, int first) : palette_(palette), first_(first) {
    if (first_ >= palette_.count)
        throw InputError("", "the palette has no colour to map to from index " +
                                 std::to_string(first_) + " on");
}

std::uint8_t NearestColour::map(Rgb c) {
    const std::uint32_t key = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    int best = first_;
    std::uint32_t best_d = squared_distance(c, palette_.colours[static_cast<std::size_t>(first_)]);
    // An exact match ends the search early, and the strict comparison below keeps the lowest index
    // on a tie.
    for (int i = first_ + 1; i < palette_.count && best_d != 0; ++i) {
        const std::uint32_t d = squared_distance(c, palette_.colours[static_cast<std::size_t>(i)]);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    const auto index = static_cast<std::uint8_t>(best);
    cache_.emplace(key, index);
    // Cached colours return before this point, which loses nothing: the same colour would give the
    // same distance again.
    if (best_d > worst_) {
        worst_ = best_d;
        worst_colour_ = c;
        worst_index_ = index;
    }
    return index;
}

std::string hex(Rgb c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

void MovedColours::note(Rgb from, std::uint8_t index, const Palette& palette) {
    const std::uint32_t d = squared_distance(from, palette.colours[index]);
    if (d == 0) return;
    const std::uint32_t key = (std::uint32_t{from.r} << 16) | (std::uint32_t{from.g} << 8) | from.b;
    // The first sighting creates a record with zero pixels; later ones add to its count. With red
    // in the key's high bits, the map's order is by red, then green, then blue.
    MovedColour& m = by_colour_[key];
    m.from = from;
    m.index = index;
    m.squared_error = d;
    ++m.pixels;
}

std::vector<MovedColour> MovedColours::sorted() const {
    return largest_error_first(by_colour_);
}

std::string error_text(std::uint32_t squared_error) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", std::sqrt(static_cast<double>(squared_error)));
    return s;
}

std::string moved_text(const std::vector<MovedColour>& moved, const Palette& palette,
                       std::size_t shown) {
    std::string s =
        std::to_string(moved.size()) + (moved.size() == 1 ? " colour moved: " : " colours moved: ");
    for (std::size_t i = 0; i < moved.size() && i < shown; ++i) {
        const MovedColour& m = moved[i];
        if (i) s += ", ";
        s += hex(m.from) + " to index " + std::to_string(m.index) + " (" +
             hex(palette.colours[m.index]) + ") by " + error_text(m.squared_error);
    }
    // With 8 moved colours and 6 shown, the text ends in "and 2 more".
    if (moved.size() > shown) s += ", and " + std::to_string(moved.size() - shown) + " more";
    return s;
}

} // namespace content
