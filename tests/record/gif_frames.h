// Reading a GIF back as a viewer shows it: every image decoded by giflib
// and composited here onto the canvas, honouring each image's disposal,
// its transparent index and its local colour table, so that a test can
// compare what is shown, in RGB, with what was recorded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct ShownImage {
    std::vector<std::uint8_t> rgb; // the whole canvas after this image, 3 bytes a pixel
    int delay = 0;                 // hundredths of a second
    int left = 0, top = 0, width = 0, height = 0;
};

struct ShownGif {
    int width = 0, height = 0;
    std::vector<ShownImage> images;
    std::string error; // empty when the file read whole
};

ShownGif read_shown_gif(const std::filesystem::path& path);

} // namespace test
