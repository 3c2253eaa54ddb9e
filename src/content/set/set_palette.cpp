/*
 * Turns the colours of many pictures into one shared palette and an index for each pixel. With a
 * pinned palette, pixels go straight to nearest-colour mapping. Otherwise the code first tries to
 * keep the indices the pictures already have, then packs the colours afresh, and only when both
 * fail cuts the histogram down and maps to the nearest. Both exact attempts hand over a slot table
 * in which each visible colour has a Used entry, and the exact mapping relies on that. Index 0
 * stands for transparency in sprites, so their visible pixels are kept off it at each stage.
 */
#include "set/set_palette.h"

#include "errors.h"

#include <algorithm>
#include <array>
#include <map>

namespace tools {

namespace {

// Packs red, green and blue from high byte to low, so (1, 2, 3) becomes 0x010203. Distinct colours
// get distinct keys, which serve as map keys and as a fixed sort order.
std::uint32_t key_of(Rgb c) {
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// Both sides are widened before the multiplication, so the product is not formed in a narrower
// type.
std::size_t pixel_count(const SetPicture& p) {
    return static_cast<std::size_t>(p.image->width) * static_cast<std::size_t>(p.image->height);
}

// The palette index an indexed picture gives pixel i, which the set keeps
// where it can.
std::optional<std::uint8_t> hint(const SetPicture& p, std::size_t i) {
    if (!p.image->indexed) return std::nullopt;
    return p.image->pixels[i];
}

// --- exact: every colour kept -------------------------------------------

enum class SlotState { Free, Kept, Used };

// Free means no colour is assigned; Kept means a background palette entry no pixel has claimed
// yet, which may be overwritten; Used means some pixel relies on the entry, so its colour must not
// change.
struct Slots {
    std::array<Rgb, 256> colour{};
    std::array<SlotState, 256> state{};
};

// The lowest slot from `first` on in `state` with colour `c`.
std::optional<std::uint8_t> find_slot(const Slots& s, Rgb c, int first, SlotState state) {
    for (int i = first; i < 256; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (s.state[u] == state && s.colour[u] == c) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// The background's palette is the starting point; each picture's own
// indices are kept where their entry holds the picture's colour; the other
// colours go into the entries nothing uses, from 1 up. Nullopt when they
// do not all fit.
std::optional<Slots> keep_indices(const std::vector<SetPicture>& pictures) {
    Slots s;
    for (const SetPicture& p : pictures) {
        if (p.sprite || !p.image->indexed) continue;
        for (int i = 0; i < p.image->palette.count; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // With several indexed backgrounds, the earliest one to define an entry wins.
            if (s.state[u] != SlotState::Free) continue;
            s.state[u] = SlotState::Kept;
            s.colour[u] = p.image->palette.colours[u];
        }
    }
    // Pixels whose own index can be kept.
    for (const SetPicture& p : pictures) {
        for (std::size_t i = 0, n = pixel_count(p); i < n; ++i) {
            const std::optional<Rgb> c = picture_colour(p, i);
            const std::optional<std::uint8_t> h = hint(p, i);
            // A sprite never draws index 0 (transparent): a visible pixel
            // stored there (a picture whose tRNS is another entry) moves.
            if (!c || !h || (p.sprite && *h == 0)) continue;
            const auto u = std::size_t{*h};
            // The first picture to use a free index claims it. A later pixel with another colour
            // at that index changes nothing here and is placed by the next pass.
            if (s.state[u] == SlotState::Free) {
                s.state[u] = SlotState::Used;
                s.colour[u] = *c;
            } else if (s.colour[u] == *c) {
                s.state[u] = SlotState::Used;
            }
        }
    }
    // Every other colour: an entry that already holds it, or a new one.
    std::vector<Rgb> pending;
    std::map<std::uint32_t, bool> pending_seen;
    for (const SetPicture& p : pictures) {
        const int first = p.sprite ? 1 : 0;
        for (std::size_t i = 0, n = pixel_count(p); i < n; ++i) {
            const std::optional<Rgb> c = picture_colour(p, i);
            if (!c) continue;
            const std::optional<std::uint8_t> h = hint(p, i);
            // Equal colours are enough here without looking at the state: the pass above has
            // already marked such an entry Used.
            if (h && *h >= first && s.colour[*h] == *c) continue;
            if (find_slot(s, *c, first, SlotState::Used)) continue;
            // Claiming the entry takes it out of the overwritable ones gathered below. For a
            // sprite the search starts at 1, so a colour held only at index 0 gets a second entry.
            if (const auto k = find_slot(s, *c, first, SlotState::Kept)) {
                s.state[*k] = SlotState::Used;
                continue;
            }
            if (pending_seen.emplace(key_of(*c), true).second) pending.push_back(*c);
        }
    }
    // Free entries come before Kept ones, so the background's unused colours are overwritten only
    // once the free room runs out. Index 0 is never offered, as a pending colour may belong to a
    // sprite.
    std::vector<std::size_t> room;
    for (const SlotState want : {SlotState::Free, SlotState::Kept})
        for (std::size_t i = 1; i < 256; ++i)
            if (s.state[i] == want) room.push_back(i);
    if (pending.size() > room.size()) return std::nullopt;
    for (std::size_t k = 0; k < pending.size(); ++k) {
        s.state[room[k]] = SlotState::Used;
        s.colour[room[k]] = pending[k];
    }
    return s;
}

// The set's colours packed anew, in the order they first appear: a colour
// only the background uses may take index 0. Nullopt when they do not fit.
std::optional<Slots> pack_colours(const std::vector<SetPicture>& pictures) {
    std::vector<std::pair<Rgb, bool>> colours; // colour, used by a sprite
    std::map<std::uint32_t, std::size_t> where;
    for (const SetPicture& p : pictures)
        for (std::size_t i = 0, n = pixel_count(p); i < n; ++i) {
            const std::optional<Rgb> c = picture_colour(p, i);
            if (!c) continue;
            // A colour seen before keeps its first position; the flag below then turns true as
            // soon as one sprite uses it, even if the background had it first.
            const auto [it, added] = where.emplace(key_of(*c), colours.size());
            if (added) colours.emplace_back(*c, p.sprite);
            colours[it->second].second = colours[it->second].second || p.sprite;
        }
    Slots s;
    std::size_t next = 1;
    bool zero_taken = false;
    for (const auto& [c, sprite] : colours) {
        std::size_t at = next;
        // The first background-only colour gets index 0 and the rest count up from 1. With A and C
        // only in the background and B also in a sprite, A, B, C land on 0, 1, 2. So 256 colours
        // fit only if at least one is never used by a sprite.
        if (!sprite && !zero_taken) {
            at = 0;
            zero_taken = true;
        } else {
            if (next > 255) return std::nullopt;
            ++next;
        }
        s.state[at] = SlotState::Used;
        s.colour[at] = c;
    }
    return s;
}

// Every pixel to the nearest entry of `palette` (from 1 for sprites),
// keeping an indexed picture's own index where it holds the same colour.
void map_nearest(const std::vector<SetPicture>& pictures, SetColours& out) {
    // The caller must have set out.palette, with its true count, before this runs.
    const Palette& palette = out.palette;
    NearestColour any(palette, 0);
    std::optional<NearestColour> visible;
    if (palette.count > 1) visible.emplace(palette, 1);
    for (const SetPicture& p : pictures) {
        const std::size_t n = pixel_count(p);
        // Transparent sprite pixels are skipped in the loop and so keep this initial 0.
        std::vector<std::uint8_t> indices(n, 0);
        MovedColours moved;
        const int first = p.sprite ? 1 : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<Rgb> c = picture_colour(p, i);
            if (!c) continue;
            const std::optional<std::uint8_t> h = hint(p, i);
            // The count is tested before the colour, since a pinned palette may be shorter than
            // the index a picture stores.
            if (h && *h >= first && *h < palette.count && palette.colours[*h] == *c) {
                indices[i] = *h;
                continue;
            }
            // This is raised only when a visible sprite pixel needs mapping, so a one-entry
            // palette still works for a background alone.
            if (p.sprite && !visible)
                throw InputError("", "the palette has no colour besides index 0 (transparent)");
            const std::uint8_t to = p.sprite ? visible->map(*c) : any.map(*c);
            indices[i] = to;
            moved.note(*c, to, palette);
        }
        out.indices.push_back(std::move(indices));
        out.moved.push_back(moved.sorted());
    }
}

// Exact slots to indices: an indexed picture's own index where it holds
// the colour, else the lowest entry with it.
void map_exact(const std::vector<SetPicture>& pictures, const Slots& s, SetColours& out) {
    std::map<std::uint32_t, std::uint8_t> any, visible;
    // Walking down lets lower entries overwrite higher ones: a colour at 9 and at 3 ends up mapped
    // to 3. `visible` leaves out index 0, so a sprite's colour is found at its other entry. The
    // lookups with at() would throw if the slots lacked a colour.
    for (int i = 255; i >= 0; --i) {
        const auto u = static_cast<std::size_t>(i);
        if (s.state[u] != SlotState::Used) continue;
        any[key_of(s.colour[u])] = static_cast<std::uint8_t>(i);
        if (i > 0) visible[key_of(s.colour[u])] = static_cast<std::uint8_t>(i);
    }
    for (const SetPicture& p : pictures) {
        const std::size_t n = pixel_count(p);
        std::vector<std::uint8_t> indices(n, 0);
        const int first = p.sprite ? 1 : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<Rgb> c = picture_colour(p, i);
            if (!c) continue;
            const std::optional<std::uint8_t> h = hint(p, i);
            if (h && *h >= first && s.state[*h] == SlotState::Used && s.colour[*h] == *c)
                indices[i] = *h;
            else
                indices[i] = (p.sprite ? visible : any).at(key_of(*c));
        }
        out.indices.push_back(std::move(indices));
        // An empty list is still added, so that `moved` stays in step with `pictures`.
        out.moved.emplace_back();
    }
}

std::size_t count_colours(const std::vector<SetPicture>& pictures,
                          std::map<std::uint32_t, std::uint64_t>* histogram) {
    std::map<std::uint32_t, std::uint64_t> h;
    for (const SetPicture& p : pictures)
        for (std::size_t i = 0, n = pixel_count(p); i < n; ++i)
            if (const std::optional<Rgb> c = picture_colour(p, i)) ++h[key_of(*c)];
    // The size is taken before the map is moved out.
    const std::size_t n = h.size();
    if (histogram) *histogram = std::move(h);
    return n;
}

// --- median cut -------------------------------------------------------------

using Weighted = std::pair<Rgb, std::uint64_t>;

int channel(Rgb c, int axis) {
    return axis == 0 ? c.r : axis == 1 ? c.g : c.b;
}

// Running totals from which a box's error and mean follow without revisiting its colours. `sq`
// covers all three channels together. Totals of two disjoint halves add up, so one half can be had
// by subtraction.
struct Sums {
    std::uint64_t w = 0, sq = 0;
    std::array<std::uint64_t, 3> c{};
    void add(const Weighted& x) {
        w += x.second;
        for (int a = 0; a < 3; ++a) {
            const std::uint64_t v = static_cast<std::uint64_t>(channel(x.first, a));
            c[static_cast<std::size_t>(a)] += x.second * v;
            sq += x.second * v * v;
        }
    }
    // The weighted squared error of the box's colours about their mean.
    double error() const {
        if (w == 0) return 0;
        // The error is the sum of squares less the squared channel sums over the weight. Two
        // pixels with red 10 and 20 and nothing else give 500 - 900 / 2 = 50, which is 25 + 25
        // about the mean 15.
        double m = 0;
        for (const std::uint64_t s : c)
            m += static_cast<double>(s) * static_cast<double>(s);
        return static_cast<double>(sq) - m / static_cast<double>(w);
    }
    Rgb mean() const {
        // Adding half the weight rounds to nearest: a sum of 31 over 2 pixels gives (31 + 1) / 2 =
        // 16. The weight must not be zero, so a box has to hold at least one weighted colour.
        const auto avg = [&](std::size_t a) {
            return static_cast<std::uint8_t>((c[a] + w / 2) / w);
        };
        return {avg(0), avg(1), avg(2)};
    }
};

// A half-open range of the shared colour vector. `split` is an absolute position, at least begin +
// 1 for a real cut, which leaves 0 free to mean none.
struct Box {
    std::size_t begin = 0, end = 0;
    double error = 0;
    std::size_t split = 0; // where the box's best cut is, or 0 when it cannot be cut
};

// Sorts the box along its widest channel (by weighted spread) and finds the
// cut whose two halves have the least error in all.
void plan_cut(std::vector<Weighted>& v, Box& box) {
    Sums all;
    for (std::size_t i = box.begin; i < box.end; ++i)
        all.add(v[i]);
    box.error = all.error();
    box.split = 0;
    if (box.end - box.begin < 2) return;
    int axis = 0;
    double widest = -1;
    for (int a = 0; a < 3; ++a) {
        double s = 0, s2 = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            const double x = channel(v[i].first, a), w = static_cast<double>(v[i].second);
            s += w * x;
            s2 += w * x * x;
        }
        const double spread = s2 - s * s / static_cast<double>(all.w);
        // On a tie the earlier channel stays, in the order red, green, blue.
        if (spread > widest) {
            widest = spread;
            axis = a;
        }
    }
    // Only this box's range is reordered, so the other boxes stay valid. Ties on the channel are
    // broken by the whole colour, because std::sort does not keep the order of equal elements and
    // the result must be repeatable.
    std::sort(v.begin() + static_cast<std::ptrdiff_t>(box.begin),
              v.begin() + static_cast<std::ptrdiff_t>(box.end),
              [axis](const Weighted& a, const Weighted& b) {
                  const int x = channel(a.first, axis), y = channel(b.first, axis);
                  return x != y ? x < y : key_of(a.first) < key_of(b.first);
              });
    Sums left;
    double best = 0;
    // k is the first colour of the right half, so neither half is empty. For reds 0, 10 and 100 of
    // weight 1, cutting after 0 leaves an error of 4050 and cutting after 10 leaves 50, so the
    // second cut wins. Equal errors keep the earlier cut.
    for (std::size_t k = box.begin + 1; k < box.end; ++k) {
        left.add(v[k - 1]);
        Sums right;
        right.w = all.w - left.w;
        right.sq = all.sq - left.sq;
        for (std::size_t a = 0; a < 3; ++a)
            right.c[a] = all.c[a] - left.c[a];
        const double e = left.error() + right.error();
        if (box.split == 0 || e < best) {
            best = e;
            box.split = k;
        }
    }
}

} // namespace

// Alpha matters only for sprites; a background pixel has a colour whatever its alpha. An index
// past the palette's count yields a default Rgb instead of reading an entry that is not there.
// Pictures that are not indexed hold four bytes a pixel.
std::optional<Rgb> picture_colour(const SetPicture& p, std::size_t i) {
    const Image& img = *p.image;
    if (img.indexed) {
        const std::uint8_t index = img.pixels[i];
        if (p.sprite && index_alpha(img, index) == 0) return std::nullopt;
        return index < img.palette.count ? img.palette.colours[index] : Rgb{};
    }
    const std::uint8_t* px = img.pixels.data() + 4 * i;
    if (p.sprite && px[3] == 0) return std::nullopt;
    return Rgb{px[0], px[1], px[2]};
}

// Takes the colours by value because cutting sorts them in place.
std::vector<Rgb> median_cut(std::vector<Weighted> v, std::size_t count) {
    std::vector<Rgb> out;
    if (v.empty() || count == 0) return out;
    std::vector<Box> boxes{{0, v.size(), 0, 0}};
    plan_cut(v, boxes[0]);
    while (boxes.size() < count) {
        // boxes.size() stands for no choice yet. If it is still there after the scan, each box
        // holds a single colour and the result has fewer than `count` entries.
        std::size_t pick = boxes.size();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].split != 0 && (pick == boxes.size() || boxes[i].error > boxes[pick].error))
                pick = i;
        if (pick == boxes.size()) break;
        // The right half must copy the old end before the next line shortens the picked box. Both
        // halves are then planned again, since the old split and error describe the uncut box.
        Box right{boxes[pick].split, boxes[pick].end, 0, 0};
        boxes[pick].end = boxes[pick].split;
        plan_cut(v, boxes[pick]);
        plan_cut(v, right);
        boxes.push_back(right);
    }
    for (const Box& b : boxes) {
        Sums s;
        for (std::size_t i = b.begin; i < b.end; ++i)
            s.add(v[i]);
        out.push_back(s.mean());
    }
    return out;
}

SetColours make_set_colours(const std::vector<SetPicture>& pictures,
                            const std::optional<Palette>& pinned) {
    SetColours out;
    std::map<std::uint32_t, std::uint64_t> histogram;
    out.colours = count_colours(pictures, &histogram);
    if (pinned) {
        out.method = PaletteMethod::Pinned;
        out.palette = *pinned;
        map_nearest(pictures, out);
        // The count is raised only after mapping, so that no pixel is matched to an entry beyond
        // those the pinned palette defines.
        out.palette.count = 256;
        return out;
    }
    std::optional<Slots> slots = keep_indices(pictures);
    // Repacking can succeed where keeping fails: with 256 colours and an index 0 that no pixel
    // claims, the first attempt has only 255 places, while this one may put a background-only
    // colour at 0.
    if (!slots) slots = pack_colours(pictures);
    if (slots) {
        out.method = PaletteMethod::Exact;
        // All the slots are copied, Kept ones included, so background entries that no pixel uses
        // survive in the palette.
        for (std::size_t i = 0; i < 256; ++i)
            out.palette.colours[i] = slots->colour[i];
        out.palette.count = 256;
        map_exact(pictures, *slots, out);
        return out;
    }
    out.method = PaletteMethod::Reduced;
    std::vector<Weighted> v;
    // The map yields its keys in ascending order, so the cut starts from the same sequence on each
    // run. The narrowing casts undo key_of by keeping the low byte of each shift.
    for (const auto& [key, w] : histogram)
        v.push_back({Rgb{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                         static_cast<std::uint8_t>(key)},
                     w});
    const std::vector<Rgb> cut = median_cut(std::move(v), 255);
    out.palette = Palette{};
    // Shifting by one leaves index 0 at its default, so even a full cut of 255 colours ends at
    // index 255.
    for (std::size_t i = 0; i < cut.size(); ++i)
        out.palette.colours[i + 1] = cut[i];
    out.palette.count = static_cast<int>(cut.size()) + 1;
    map_nearest(pictures, out);
    out.palette.count = 256;
    return out;
}

} // namespace tools
