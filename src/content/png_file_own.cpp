// png_file.h's reading where there is no libpng (the browser build): our
// own reader (png_reader.h). Only reading: the page's set build writes no
// PNG.
#include "png_file.h"
#include "png_reader.h"

#include <cstring>

namespace tools {

bool is_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

Image read_png(std::span<const std::uint8_t> bytes, const std::string& name, const SizeRule& rule) {
    return decode_png(bytes, name, rule);
}

std::optional<Palette> read_png_palette(std::span<const std::uint8_t> bytes,
                                        const std::string& name) {
    return decode_png_palette(bytes, name);
}

} // namespace tools
