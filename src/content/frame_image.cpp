/*
 * Turns a decoded picture into the index bytes of a frame and refuses pictures that cannot be
 * drawn faithfully. The size limits are one function that reports through a callback, wrapped as a
 * rule that can refuse a PNG from its header. The conversion then has two separate paths: an
 * indexed picture passes through unchanged once its transparency is checked, while an RGBA picture
 * is matched pixel by pixel to the palette, with one warning for the whole picture if any colour
 * moved.
 */
#include "frame_image.h"

#include "act_file.h"
#include "errors.h"
#include "io.h"

#include <array>

namespace tools {

void check_image_size(long long w, long long h,
                      const std::function<void(const std::string&)>& fail) {
    // The checks do not stop after a failure, so a `fail` that returns may be called up to three
    // times; one that throws reports the first.
    if (w > kMaxSide) fail("the image is " + std::to_string(w) + " pixels wide, more than 255");
    if (h > kMaxSide) fail("the image is " + std::to_string(h) + " pixels high, more than 255");
    // Both sides can pass and the area still fail: 200 x 101 is 20200 pixels.
    if (w * h > kMaxImagePixels)
        fail("the image is " + std::to_string(w) + " x " + std::to_string(h) + " = " +
             std::to_string(w * h) + " pixels, more than 20000");
}

SizeRule frame_size_rule(const std::string& file) {
    // `file` is captured by value because the rule outlives this call.
    return {kMaxSide, kMaxSide, [file](long long w, long long h) {
                check_image_size(w, h,
                                 [&](const std::string& what) { throw InputError(file, what); });
            }};
}

std::vector<std::uint8_t> frame_indices(const Image& image, const std::optional<Palette>& palette,
                                        const std::string& what, const std::string& file,
                                        std::ostream& err, std::size_t& partial) {
    if (image.indexed) {
        // Each index drawn as it is: only index 0 may be transparent, and
        // it must be.
        std::array<bool, 256> used{};
        // Only indices that occur in the picture count, so an unused transparent entry does no
        // harm.
        for (const std::uint8_t i : image.pixels)
            used[i] = true;
        // The entry that is transparent, else index 0 when it is opaque.
        std::optional<std::size_t> wrong;
        for (std::size_t i = 1; i < 256 && !wrong; ++i)
            if (used[i] && index_alpha(image, static_cast<std::uint8_t>(i)) == 0) wrong = i;
        // Any alpha but 0 is refused for index 0, even a partial one, since the player would not
        // draw those pixels.
        if (!wrong && used[0] && index_alpha(image, 0) != 0) wrong = 0;
        if (wrong)
            throw InputError(file,
                             what + ": " +
                                 (*wrong == 0 ? std::string("index 0 is opaque in the PNG's tRNS")
                                              : "entry " + std::to_string(*wrong) +
                                                    " is the transparent one (tRNS)") +
                                 ", but act-build keeps an indexed picture's indices and the "
                                 "player leaves only index 0 undrawn; save it with entry 0 "
                                 "transparent, or build the set with game15 build-set, which "
                                 "takes the PNG's own transparency");
        for (const std::uint8_t i : image.pixels) {
            const std::uint8_t a = index_alpha(image, i);
            // Added to the caller's running count, not reset here.
            partial += a != 0 && a != 255 ? 1 : 0;
        }
        return image.pixels;
    }
    if (!palette)
        throw InputError(file, what + ": an RGB picture needs a palette to be mapped to; give "
                                      "palette = \"...\" in the manifest or --palette");
    if (palette->count < 2)
        throw InputError(file, what + ": the palette has no colour besides index 0 (transparent)");
    // The search starts at index 1, so a visible pixel cannot become the undrawn index 0.
    NearestColour nearest(*palette, 1);
    MovedColours moved;
    const std::size_t n =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = image.pixels.data() + 4 * i;
        // Skipped before the matching, so the colour hidden under a transparent pixel cannot cause
        // a warning.
        if (p[3] == 0) {
            out[i] = 0;
            continue;
        }
        if (p[3] != 255) ++partial;
        out[i] = nearest.map({p[0], p[1], p[2]});
        moved.note({p[0], p[1], p[2]}, out[i], *palette);
    }
    // A worst error of 0 means that every visible colour was found exactly.
    if (nearest.worst() > 0) {
        const Rgb got = palette->colours[nearest.worst_index()];
        // Every colour that moved, and the two ways to keep them: one
        // palette made for the whole set, or a palette that holds them.
        warn(err, file,
             what + ": mapped to the palette with a largest colour error of " +
                 error_text(nearest.worst()) + " (" + hex(nearest.worst_colour()) +
                 " became index " + std::to_string(nearest.worst_index()) + ", " + hex(got) +
                 "); " + moved_text(moved.sorted(), *palette) +
                 ". To keep every colour, build the whole set with game15 build-set (one "
                 "palette made from back.png and every frame together), or give a --palette "
                 "that holds these colours");
    }
    return out;
}

} // namespace tools
