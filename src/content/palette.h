// Palettes: 256 colours of 8-bit red, green and blue, as a PCX trailer and
// an indexed PNG hold them, and the mapping of true colours onto them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace content {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Palette {
    std::array<Rgb, 256> colours{};
    int count = 256; // entries that are defined (an indexed PNG may hold fewer)
};

// Entry i = (i, i, i): for frames unpacked without a picture's palette.
Palette grey_ramp();

// The palette of a PCX file (its 256-colour trailer) or of an indexed PNG,
// told apart by their first bytes. `name` is used in messages.
Palette palette_from_file(std::span<const std::uint8_t> bytes, const std::string& name);

std::uint32_t squared_distance(Rgb a, Rgb b);

// Maps colours to the nearest entry from `first` on, by squared RGB
// distance; the lowest index wins a tie. Remembers what it has mapped and
// the largest error met.
class NearestColour {
  public:
    NearestColour(const Palette& palette, int first);
    std::uint8_t map(Rgb c);
    // The largest squared distance of any colour mapped so far, and that colour.
    std::uint32_t worst() const { return worst_; }
    Rgb worst_colour() const { return worst_colour_; }
    std::uint8_t worst_index() const { return worst_index_; }

  private:
    const Palette& palette_;
    int first_;
    std::unordered_map<std::uint32_t, std::uint8_t> cache_;
    std::uint32_t worst_ = 0;
    Rgb worst_colour_{};
    std::uint8_t worst_index_ = 0;
};

// "#rrggbb".
std::string hex(Rgb c);

// A colour of a picture that a palette does not hold, and where it went.
struct MovedColour {
    Rgb from;
    std::uint8_t index = 0; // the entry it became
    std::uint32_t squared_error = 0;
    std::size_t pixels = 0;
};

// The colours of one picture that moved.
class MovedColours {
  public:
    // Records that a pixel of colour `from` became entry `index` of
    // `palette` (nothing when that is the same colour).
    void note(Rgb from, std::uint8_t index, const Palette& palette);
    // The largest error first, then by colour.
    std::vector<MovedColour> sorted() const;

  private:
    std::map<std::uint32_t, MovedColour> by_colour_;
};

// The moved colours held in `by_colour` (a map by colour), the largest error
// first, then in the map's order.
template <class Map> std::vector<MovedColour> largest_error_first(const Map& by_colour) {
    std::vector<MovedColour> out;
    for (const auto& entry : by_colour)
        out.push_back(entry.second);
    std::stable_sort(out.begin(), out.end(), [](const MovedColour& a, const MovedColour& b) {
        return a.squared_error > b.squared_error;
    });
    return out;
}

// The distance of a squared error, "166.9".
std::string error_text(std::uint32_t squared_error);

// "2 colours moved: #ffffff to index 4 (#ffe65a) by 166.9, #ff0000 to ...",
// the first `shown` of `moved` (sorted), then how many more.
std::string moved_text(const std::vector<MovedColour>& moved, const Palette& palette,
                       std::size_t shown = 6);

} // namespace content
