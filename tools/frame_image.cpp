/*
 * Checks that a picture fits an act frame and turns its pixels into palette indices, with index 0
 * meaning transparent. The size rule is made first, for use when the PNG is read; the conversion
 * then takes the finished image. Refusals are thrown as InputError under the file's name, while
 * losses of colour or alpha only give warnings.
 */
#include "frame_image.h"

#include "act_file.h"
#include "errors.h"
#include "io.h"

#include <cmath>
#include <cstdio>

namespace tools {

// fail is expected to throw; if it returned, the later checks would still run. 200 x 100 is
// exactly 20000 pixels and passes, while 255 x 255 passes both side checks but fails on its 65025
// pixels.
void check_image_size(long long w, long long h,
                      const std::function<void(const std::string&)>& fail) {
    if (w > kMaxSide) fail("the image is " + std::to_string(w) + " pixels wide, more than 255");
    if (h > kMaxSide) fail("the image is " + std::to_string(h) + " pixels high, more than 255");
    if (w * h > kMaxImagePixels)
        fail("the image is " + std::to_string(w) + " x " + std::to_string(h) + " = " +
             std::to_string(w * h) + " pixels, more than 20000");
}

// The rule outlives this call, so it holds its own copy of the file name.
SizeRule frame_size_rule(const std::string& file) {
    return {kMaxSide, kMaxSide, [file](long long w, long long h) {
                check_image_size(w, h,
                                 [&](const std::string& what) { throw InputError(file, what); });
            }};
}

std::vector<std::uint8_t> frame_indices(const Image& image, const std::optional<Palette>& palette,
                                        const std::string& what, const std::string& file,
                                        std::ostream& err) {
    // Comes before the palette checks, because an indexed picture needs no palette here.
    if (image.indexed) return image.pixels;
    if (!palette)
        throw InputError(file, what + ": an RGB picture needs a palette to be mapped to; give "
                                      "palette = \"...\" in the manifest or --palette");
    if (palette->count < 2)
        throw InputError(file, what + ": the palette has no colour besides index 0 (transparent)");
    // Matching starts at entry 1, so an opaque pixel never turns into the transparent index 0.
    NearestColour nearest(*palette, 1);
    const std::size_t n =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> out(n);
    std::size_t partial = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = image.pixels.data() + 4 * i;
        // Skips the mapping, so the hidden colour of a transparent pixel does not count towards
        // the largest error.
        if (p[3] == 0) {
            out[i] = 0;
            continue;
        }
        if (p[3] != 255) ++partial;
        out[i] = nearest.map({p[0], p[1], p[2]});
    }
    if (nearest.worst() > 0) {
        char s[64];
        // worst() is a squared distance, hence the root: 12 is shown as 3.5.
        std::snprintf(s, sizeof s, "%.1f", std::sqrt(static_cast<double>(nearest.worst())));
        const Rgb got = palette->colours[nearest.worst_index()];
        warn(err, file,
             what + ": mapped to the palette with a largest colour error of " + s + " (" +
                 hex(nearest.worst_colour()) + " became index " +
                 std::to_string(nearest.worst_index()) + ", " + hex(got) + ")");
    }
    if (partial > 0)
        warn(err, file,
             what + ": " + std::to_string(partial) +
                 " partly transparent pixels are drawn opaque (only alpha 0 is transparent)");
    return out;
}

} // namespace tools
