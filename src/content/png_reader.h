// A PNG reader of our own, with its own inflate: for the browser page,
// where libpng and zlib are not at hand (emscripten's ports download their
// sources) and the browser's own decoding loses an indexed PNG's indices.
// It gives what read_png (libpng) gives for the same file: an indexed PNG
// as its indices (packed pixels spread to a byte each) and its PLTE; any
// other as 8-bit RGBA (16-bit samples by their high byte, grey spread to
// RGB, a tRNS colour or grey as alpha 0, alpha 255 elsewhere).
#pragma once

#include "png_file.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tools {

// A zlib stream (RFC 1950, deflate of RFC 1951) inflated; at most
// `max_out` bytes are made. Nullopt, with `why`, for a damaged stream.
std::optional<std::vector<std::uint8_t>> inflate_zlib(std::span<const std::uint8_t> in,
                                                      std::size_t max_out, std::string& why);

// As read_png and read_png_palette, with the same size rule and the same
// InputError naming `name` for a bad file.
Image decode_png(std::span<const std::uint8_t> bytes, const std::string& name,
                 const SizeRule& rule);
std::optional<Palette> decode_png_palette(std::span<const std::uint8_t> bytes,
                                          const std::string& name);

} // namespace tools
