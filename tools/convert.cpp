// pcx2png and png2pcx.
#include "commands.h"
#include "errors.h"
#include "palette.h"
#include "pcx_file.h"
#include "png_file.h"
#include "session.h"

#include <map>

namespace tools {

void pcx2png(const Pcx2PngOptions& o, content::Streams& io) {
    // The output is checked before the input is read, so a refused output costs no decoding.
    content::check_output(o.output, o.force);
    const std::string name = content::display_name(o.input);
    const std::vector<std::uint8_t> bytes = content::read_input(o.input, io.in);
    content::check_pcx(bytes, name, &io.err);
    // Lives outside the block below, so that the library session is closed before the PNG is
    // encoded and written.
    content::Picture pic;
    {
        LibrarySession session;
        session.call(name, [&] { pic = content::decode_pcx_with_library(bytes, name); });
    }
    content::write_output(o.output,
                          content::write_indexed_png(content::kScreenWidth, content::kScreenHeight,
                                                     pic.pixels, pic.palette, false),
                          o.force, io.out);
}

namespace {

// An RGB(A) picture of at most 256 colours: its own palette, in the order
// the colours first appear (alpha is not looked at).
bool exact_palette(const content::Image& img, content::Palette& palette,
                   std::vector<std::uint8_t>& indices) {
    // Maps a colour packed as 0xRRGGBB to its index; (255, 128, 0) has the key 0xFF8000.
    std::map<std::uint32_t, std::uint8_t> index_of;
    palette = content::Palette{};
    indices.resize(content::kScreenPixels);
    for (std::size_t i = 0; i < content::kScreenPixels; ++i) {
        // Four bytes per pixel, so this must be given an RGB(A) image of the full screen size, not
        // an indexed one.
        const std::uint8_t* p = img.pixels.data() + 4 * i;
        const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        auto it = index_of.find(key);
        if (it == index_of.end()) {
            // Checked before a new index is made, so the highest is 255 and the cast below loses
            // nothing. At the 257th colour palette and indices are left half filled, and the
            // caller must not use them.
            if (index_of.size() == 256) return false;
            const auto index = static_cast<std::uint8_t>(index_of.size());
            palette.colours[index] = {p[0], p[1], p[2]};
            it = index_of.emplace(key, index).first;
        }
        indices[i] = it->second;
    }
    return true;
}

// exact_palette stops at the 257th colour, so the error message needs this full count. It packs
// colours the same way and ignores alpha too.
std::size_t count_colours(const content::Image& img) {
    std::map<std::uint32_t, bool> seen;
    for (std::size_t i = 0; i < content::kScreenPixels; ++i) {
        const std::uint8_t* p = img.pixels.data() + 4 * i;
        seen[(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]] = true;
    }
    return seen.size();
}

} // namespace

void png2pcx(const Png2PcxOptions& o, content::Streams& io) {
    content::check_output(o.output, o.force);
    const std::string name = content::display_name(o.input);
    // The same rule serves twice: read_png receives it along with the file, and it is applied to
    // the returned image, since the loops below run over kScreenPixels whatever the image's own
    // size.
    const content::SizeRule screen{
        content::kScreenWidth, content::kScreenHeight, [&](long long w, long long h) {
            if (w != content::kScreenWidth || h != content::kScreenHeight)
                throw content::InputError(name, "is " + std::to_string(w) + " x " +
                                                    std::to_string(h) +
                                                    "; a background picture is 320 x 200");
        }};
    const content::Image img = content::read_png(content::read_input(o.input, io.in), name, screen);
    screen.check(img.width, img.height); // what the pixels are indexed by below
    std::optional<content::Palette> target;
    // For an indexed PNG the palette file is not even read, so a bad one goes unnoticed apart from
    // the warning.
    if (o.palette) {
        if (img.indexed)
            content::warn(
                io.err, name,
                "is an indexed PNG: it keeps its own indices and palette, and --palette is not "
                "used");
        else
            target = content::palette_from_file(content::read_input(*o.palette, io.in),
                                                content::display_name(*o.palette));
    }

    content::Palette palette;
    std::vector<std::uint8_t> indices;
    if (img.indexed) {
        palette = img.palette;
        palette.count = 256; // entries the PNG does not define stay black
        indices = img.pixels;
    } else if (target) {
        palette = *target;
        // Starts from entry 0, as a background has no transparent index; frame_indices passes 1 to
        // keep 0 out.
        content::NearestColour nearest(palette, 0);
        indices.resize(content::kScreenPixels);
        for (std::size_t i = 0; i < content::kScreenPixels; ++i) {
            const std::uint8_t* p = img.pixels.data() + 4 * i;
            indices[i] = nearest.map({p[0], p[1], p[2]});
        }
        // Zero means that every colour was found exactly in the palette, and then nothing is
        // reported.
        if (nearest.worst() > 0)
            content::warn(io.err, name,
                          "mapped to the palette; the colour furthest from it, " +
                              content::hex(nearest.worst_colour()) + ", became index " +
                              std::to_string(nearest.worst_index()) + " (" +
                              content::hex(palette.colours[nearest.worst_index()]) + ")");
    } else if (!exact_palette(img, palette, indices)) {
        // Reached only for an RGB(A) picture without --palette, as the two cases before it cannot
        // fail on the number of colours.
        throw content::InputError(name,
                                  "has " + std::to_string(count_colours(img)) +
                                      " colours, more than 256; give --palette FILE (a PCX or an "
                                      "indexed PNG) to map them to");
    }
    content::write_output(o.output, content::encode_pcx(indices, palette), o.force, io.out);
}

} // namespace tools
