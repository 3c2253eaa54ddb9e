/*
 * Builds the bytes of an act file for tests: a header of 64 words, then the frame blocks back to
 * back. Each frame is serialised first, since its block's size goes into the header ahead of the
 * data.
 */
#include "support/act_writer.h"

namespace test {

TestFrame solid_frame(std::uint8_t w, std::uint8_t h, std::uint8_t colour, std::uint8_t repeat,
                      std::int8_t dx, std::int8_t dy) {
    TestFrame f;
    f.repeat = repeat;
    f.width = w;
    f.height = h;
    f.fill = colour;
    for (auto& p : f.pairs) p = {dx, dy};
    return f;
}

// Explicit pixels are written as given, without a check against width times height; with none, the
// fill colour covers the whole area. Padding comes last and counts towards the block's size.
std::vector<std::uint8_t> frame_block(const TestFrame& f) {
    std::vector<std::uint8_t> b;
    b.push_back(f.repeat);
    for (const auto& [dx, dy] : f.pairs) {
        b.push_back(static_cast<std::uint8_t>(dx));
        b.push_back(static_cast<std::uint8_t>(dy));
    }
    b.push_back(f.width);
    b.push_back(f.height);
    for (int i = 0; i < 8; ++i) b.push_back(0xEE); // reserved bytes
    const std::size_t n = static_cast<std::size_t>(f.width) * f.height;
    if (f.pixels.empty())
        b.insert(b.end(), n, f.fill);
    else
        b.insert(b.end(), f.pixels.begin(), f.pixels.end());
    b.insert(b.end(), f.padding, 0xAB);
    return b;
}

std::vector<std::uint8_t> act_file(const std::vector<TestFrame>& frames, int last_override,
                                   std::uint16_t filler) {
    std::vector<std::uint8_t> data;
    std::uint16_t header[64] = {};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<std::uint8_t> b = frame_block(frames[i]);
        // Only the first 50 sizes have a slot; later blocks still go into the data. Unused slots
        // stay 0.
        if (i < 50) header[i] = static_cast<std::uint16_t>(b.size());
        data.insert(data.end(), b.begin(), b.end());
    }
    for (int i = 50; i < 63; ++i) header[i] = filler;
    // The last frame's index: three frames give 2, unless an override of 0 or more replaces it.
    header[63] = static_cast<std::uint16_t>(last_override >= 0 ? last_override
                                                               : static_cast<int>(frames.size()) - 1);
    std::vector<std::uint8_t> file;
    for (std::uint16_t w : header) {
        // Low byte first: 0x0102 becomes 02 01.
        file.push_back(static_cast<std::uint8_t>(w));
        file.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace test
