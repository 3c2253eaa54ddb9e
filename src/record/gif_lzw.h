// The LZW coding of a GIF image's pixels, as GIF 89a lays it out: the
// minimum code size byte, the codes packed from the lowest bit up in
// sub-blocks of at most 255 bytes, and the empty sub-block that ends them.
//
// Codes start one bit wider than the minimum code size (which must hold
// every pixel value: 2 to 8 bits) and grow to 12 bits; the table is cleared
// whenever it is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace record {

// The smallest minimum code size that holds every value of `pixels` (2 for
// values up to 3).
int gif_code_size(const std::uint8_t* pixels, std::size_t n);

// Appends the coded pixels to `out`. Every pixel value must be below
// 2^min_code_size.
void gif_lzw_encode(const std::uint8_t* pixels, std::size_t n, int min_code_size,
                    std::vector<std::uint8_t>& out);

} // namespace record
