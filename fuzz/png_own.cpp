// The page's own PNG reader (tools/png_reader.h, with its own inflate) on
// arbitrary bytes, beside libpng's.
//
// Checked: a bad PNG is an InputError naming the file (nothing else is
// thrown); a picture read has the size its rule allows (a sheet image's, the
// largest the tools read) and one byte (an indexed PNG) or four a pixel;
// both readers give one verdict, and where they take the file, the same
// picture.
#include "fuzz_support.h"

#include "errors.h"
#include "png_file.h"
#include "png_reader.h"
#include "sheet.h"

#include <span>

namespace {

void check_message(const tools::InputError& e) {
    const std::string what = e.what();
    FUZZ_CHECK(what.rfind("fuzz.png: ", 0) == 0 && what.size() > 10);
}

std::optional<tools::Image> read_with(bool own, std::span<const std::uint8_t> bytes,
                                      const tools::SizeRule& rule) {
    try {
        return own ? tools::decode_png(bytes, "fuzz.png", rule)
                   : tools::read_png(bytes, "fuzz.png", rule);
    } catch (const tools::InputError& e) {
        check_message(e);
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const tools::SizeRule rule = tools::sheet_size_rule("fuzz.png");
    const std::optional<tools::Image> own = read_with(true, bytes, rule);
    if (own) {
        FUZZ_CHECK(own->width >= 1 && own->height >= 1 && own->width <= 16384 &&
                   own->height <= 16384 && own->width * own->height <= 4096 * 4096);
        const std::size_t per_pixel = own->indexed ? 1 : 4;
        FUZZ_CHECK(own->pixels.size() ==
                   std::size_t(own->width) * std::size_t(own->height) * per_pixel);
        FUZZ_CHECK(!own->indexed || (own->palette.count >= 1 && own->palette.count <= 256));
    }
    const std::optional<tools::Image> lib = read_with(false, bytes, rule);
    FUZZ_CHECK(lib.has_value() == own.has_value());
    if (lib && own) {
        FUZZ_CHECK(lib->width == own->width && lib->height == own->height);
        FUZZ_CHECK(lib->indexed == own->indexed && lib->pixels == own->pixels);
    }
    try {
        if (const std::optional<tools::Palette> p = tools::decode_png_palette(bytes, "fuzz.png"))
            FUZZ_CHECK(p->count >= 1 && p->count <= 256);
    } catch (const tools::InputError& e) {
        check_message(e);
    }
    return 0;
}
