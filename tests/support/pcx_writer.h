// Builds PCX files for tests and benchmarks: the 128-byte header, the
// run-length coded picture data and the 769-byte palette trailer, each on
// its own so that a test can put together a file that breaks the rules.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

// A version 5 header for a width x height picture, 8 bits in one plane,
// run-length coded, with an even number of bytes per line.
Bytes pcx_header(int width, int height);

// The run-length codes of a picture, line by line as ZSoft's encoder writes
// them: a run never crosses a line and is at most 63 long; a single pixel
// below C0h is written as itself, anything else as a run. A line of odd
// width is padded with one 0 to an even length.
Bytes pcx_encode(const Bytes& pixels, int width, int height);

// The trailer: the marker 12, then 256 entries of red, green, blue.
Bytes pcx_trailer(const Bytes& palette768);

// A palette where every component of every entry differs from its
// neighbours: entry i is (i, 255 - i, i * 7 mod 256).
Bytes test_palette();

// header + data + trailer; no trailer when `palette768` is empty.
Bytes pcx_file(const Bytes& header, const Bytes& data, const Bytes& palette768);

// A whole conforming file for a picture.
Bytes pcx_picture(const Bytes& pixels, int width, int height, const Bytes& palette768);

// A 320 x 200 picture that looks like a background: flat areas, gradients
// and a noisy part, so that both runs and single pixels occur.
Bytes background_pixels();

} // namespace test
