// Sprite sheets as Aseprite and TexturePacker export them: a JSON file
// whose "frames" (an object in file order, or an array) give each frame's
// rectangle in the sheet image ("meta.image"); a trimmed frame is placed
// back by spriteSourceSize within sourceSize, so every frame keeps the
// anchor of its untrimmed picture.
#pragma once

#include "png_file.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct SheetFrame {
    std::string label;                 // the frame's name in the sheet
    Image image;                       // sourceSize, transparent around the cut rectangle
    std::optional<double> duration_ms; // Aseprite's "duration"
};

// Reads the sheet and its image; paths are relative to the sheet's folder.
// A bad sheet is an InputError naming `display` (the sheet as the manifest
// names it). Sizes are judged before room is made for pixels: at most 50
// frames, a sheet image at most 16384 on a side and 4096 x 4096 pixels,
// and every sourceSize one that an image record can take.
// For reading a sheet image: one past those bounds is refused from its
// header, as an InputError naming `file`.
SizeRule sheet_size_rule(const std::string& file);

// With `confine` (a set's folder), the sheet image must lie inside it.
// `count`, when given, is told the bytes read and the sheet image's size
// before it is decoded (a build's bounds, PictureCache).
struct PictureCounter {
    std::function<void(const std::string& file, std::size_t bytes)> bytes;
    std::function<void(const std::string& file, long long w, long long h)> pixels;
};
std::vector<SheetFrame> read_sheet(const std::filesystem::path& sheet_path,
                                   const std::string& display,
                                   const std::filesystem::path& confine = {},
                                   const PictureCounter* count = nullptr);

} // namespace tools
