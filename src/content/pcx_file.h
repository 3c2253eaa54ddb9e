// PCX pictures of the kind the demo reads: 320 x 200, 8 bits in one plane,
// run-length coded a line at a time, with the 256-colour trailer.
#pragma once

#include "palette.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace tools {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::size_t kScreenPixels = 64000;
constexpr std::size_t kPcxHeaderBytes = 128;
constexpr std::size_t kPcxTrailerBytes = 769;

struct Picture {
    std::vector<std::uint8_t> pixels; // 64000 colour indices, rows top first
    Palette palette;                  // the 8-bit trailer, as in the file
};

// Encodes a 320 x 200 picture: header (manufacturer 10, version 5, encoding
// 1, 8 bits, one plane, 0,0-319,199, 320 bytes a line), the lines run-length
// coded one by one (runs of at most 63; a value of 192 or more always as a
// run, C1h value), the marker 12 and the 768-byte palette.
std::vector<std::uint8_t> encode_pcx(std::span<const std::uint8_t> pixels, const Palette& palette);

// Checks that `bytes` can be a PCX picture (the manufacturer byte and room
// for the header and the trailer); what the demo ignores but is not of its
// kind is reported as warnings on `err`.
void check_pcx(std::span<const std::uint8_t> bytes, const std::string& name, std::ostream* err);

// Decodes with the game library's own decoder, expand_pcx, the header into
// PCX and the trailer into p256 as pcx2buf does: the picture the demo shows.
// Needs a current machine with the program loaded (a LibrarySession).
Picture decode_pcx_with_library(std::span<const std::uint8_t> bytes, const std::string& name);

// The 256-colour trailer of a PCX file.
Palette read_pcx_palette(std::span<const std::uint8_t> bytes, const std::string& name);

} // namespace tools
