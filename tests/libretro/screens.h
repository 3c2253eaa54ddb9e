// The screens the core's frames are held to: i3demo's own headless
// screenshots, and PNG pictures as 0xRRGGBB pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A PNG's pixels as 0xRRGGBB, row by row (an indexed PNG through its
// palette); `width` and `height` are set. Empty when it cannot be read.
std::vector<std::uint32_t> png_rgb(const std::filesystem::path& png, int& width, int& height);

// The screen of `i3demo --headless --dir DIR --keys S --max-ticks TICKS
// --screenshot FILE`, with S the script `keys`.
std::vector<std::uint32_t> headless_screen(const std::filesystem::path& dir,
                                           const std::string& keys, std::uint64_t ticks);

// The demo's own data, as the build makes it (build/data).
std::filesystem::path built_data();
// The core (build/lib/i3demo_libretro.so).
std::string core_path();

} // namespace test
