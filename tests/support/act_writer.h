// Builds ACT files for tests: a header of 64 words and the frame blocks.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace test {

struct TestFrame {
    std::uint8_t repeat = 1;
    std::array<std::pair<std::int8_t, std::int8_t>, 30> pairs{};
    std::uint8_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // width * height; filled with `fill` when empty
    std::uint8_t fill = 1;
    std::size_t padding = 0; // bytes after the image record, inside the block
};

// A frame of w x h pixels of one colour, shown `repeat` ticks, moving by
// (dx, dy) on every one of its 30 pairs.
TestFrame solid_frame(std::uint8_t w, std::uint8_t h, std::uint8_t colour, std::uint8_t repeat = 1,
                      std::int8_t dx = 0, std::int8_t dy = 0);

std::vector<std::uint8_t> frame_block(const TestFrame& f);

// The whole file. Header word i is the size of block i; word 63 is the
// number of frames less one unless `last_override` is given. Words 50-62
// are filled with `filler`.
std::vector<std::uint8_t> act_file(const std::vector<TestFrame>& frames, int last_override = -1,
                                   std::uint16_t filler = 0);

} // namespace test
