// The game15 tools' PNG reader on arbitrary bytes: read_png under the size
// rule of a frame picture and under a plain 320 x 200 rule, and
// read_png_palette.
//
// Checked: a bad PNG is an InputError naming the file (nothing else is
// thrown); a picture read has the size its rule allows and one byte (an
// indexed PNG) or four a pixel; an indexed picture whose indices are all
// inside its palette, written back, reads back the same.
#include "fuzz_support.h"

#include "errors.h"
#include "frame_image.h"
#include "png_file.h"

#include <span>

namespace {

void check_message(const content::InputError& e) {
    const std::string what = e.what();
    FUZZ_CHECK(what.rfind("fuzz.png: ", 0) == 0 && what.size() > 10);
}

void check_image(const content::Image& img, const content::SizeRule& rule) {
    FUZZ_CHECK(img.width >= 1 && img.height >= 1);
    FUZZ_CHECK(static_cast<std::uint32_t>(img.width) <= rule.max_width &&
               static_cast<std::uint32_t>(img.height) <= rule.max_height);
    const std::size_t per_pixel = img.indexed ? 1 : 4;
    FUZZ_CHECK(img.pixels.size() == std::size_t(img.width) * std::size_t(img.height) * per_pixel);
    if (!img.indexed) return;
    FUZZ_CHECK(img.palette.count >= 1 && img.palette.count <= 256);
    for (const std::uint8_t index : img.pixels)
        if (index >= img.palette.count) return;
    const std::vector<std::uint8_t> again =
        content::write_indexed_png(img.width, img.height, img.pixels, img.palette, false);
    const content::Image back = content::read_png(again, "fuzz.png", rule);
    FUZZ_CHECK(back.indexed && back.width == img.width && back.height == img.height);
    FUZZ_CHECK(back.pixels == img.pixels);
    FUZZ_CHECK(back.palette.count == img.palette.count);
    for (int i = 0; i < img.palette.count; ++i)
        FUZZ_CHECK(back.palette.colours[static_cast<std::size_t>(i)] ==
                   img.palette.colours[static_cast<std::size_t>(i)]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const content::SizeRule screen{320, 200, [](long long w, long long h) {
                                       if (w > 320 || h > 200)
                                           throw content::InputError("fuzz.png", "too big");
                                   }};
    for (const content::SizeRule& rule : {content::frame_size_rule("fuzz.png"), screen}) {
        try {
            check_image(content::read_png(bytes, "fuzz.png", rule), rule);
        } catch (const content::InputError& e) {
            check_message(e);
        }
    }
    try {
        if (const std::optional<content::Palette> p = content::read_png_palette(bytes, "fuzz.png"))
            FUZZ_CHECK(p->count >= 1 && p->count <= 256);
    } catch (const content::InputError& e) {
        check_message(e);
    }
    FUZZ_CHECK(!content::is_png(bytes) || (size >= 8 && data[0] == 0x89 && data[1] == 'P'));
    return 0;
}
