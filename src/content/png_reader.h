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

// A picture's image data (a zlib stream) inflated until `need` bytes are
// made, and no further: what the stream holds after them (more data, its
// end, its Adler-32) is not read, as libpng reads a picture's rows, so that
// a stream that would inflate to gigabytes costs no more than the picture.
// Shorter when the stream ends first; nullopt, with `why`, when damaged
// before `need` bytes are made.
std::optional<std::vector<std::uint8_t>> inflate_image_data(std::span<const std::uint8_t> in,
                                                            std::size_t need, std::string& why);

// The longest chunk other than IDAT that a PNG may hold (libpng's own
// default bound on what it allocates for one).
constexpr std::uint32_t kMaxPngChunkBytes = 8000000;

// The rule both readers judge a PNG's chunks by, before either decodes a
// pixel, so that they give one verdict: the signature; IHDR first, once,
// of a valid colour type, depth and size (and the size `rule` allows);
// every chunk whole within the file, its type four letters, at most
// kMaxPngChunkBytes (an IDAT chunk at most what the picture's data could
// be compressed to), a critical chunk's CRC right (an
// ancillary chunk with a wrong CRC is skipped); no unknown critical chunk;
// at most one PLTE and one tRNS, both before the image data; the IDAT
// chunks one run, none apart; a palette for an indexed PNG; IEND. A file
// that breaks it is an InputError naming `name`. With `header_only`, the
// chunks are judged up to the first IDAT only.
void check_png_chunks(std::span<const std::uint8_t> bytes, const std::string& name,
                      const SizeRule* rule, bool header_only = false);

// As read_png and read_png_palette, with the same size rule and the same
// InputError naming `name` for a bad file.
Image decode_png(std::span<const std::uint8_t> bytes, const std::string& name,
                 const SizeRule& rule);
std::optional<Palette> decode_png_palette(std::span<const std::uint8_t> bytes,
                                          const std::string& name);

} // namespace tools
