/*
 * Turns pictures into plain lists of 0xRRGGBB pixels that tests can compare with ==.
 * headless_screen runs i3demo in a process of its own, with its key script and screenshot in a
 * temporary directory, and reads the result back through png_rgb. The data and core paths are
 * worked out from where i3demo itself lies.
 */
#include "libretro/screens.h"

#include "png_file.h"
#include "support/fixture.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace test {

std::vector<std::uint32_t> png_rgb(const std::filesystem::path& png, int& width, int& height) {
    const std::string bytes = read_file(png);
    // The callback turns no size down; callers check for 320 by 200 themselves.
    const tools::SizeRule any{4096, 4096, [](long long, long long) {}};
    const tools::Image img = tools::read_png(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, png.string(), any);
    width = img.width;
    height = img.height;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(img.width) * img.height);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (img.indexed) {
            const tools::Rgb& c = img.palette.colours[img.pixels[i]];
            out[i] = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
        } else {
            // Four bytes a pixel, the fourth ignored: pixel 2 starts at byte 8, and 12h 34h 56h
            // there gives 0x123456.
            const std::uint8_t* p = &img.pixels[4 * i];
            out[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    }
    return out;
}

std::vector<std::uint32_t> headless_screen(const std::filesystem::path& dir,
                                           const std::string& keys, std::uint64_t ticks) {
    TempDir out;
    const std::filesystem::path script = out.path() / "keys.txt";
    const std::filesystem::path shot = out.path() / "shot.png";
    out.write("keys.txt", std::vector<std::uint8_t>(keys.begin(), keys.end()));
    const ProcessResult r = run_process({bin_path("i3demo").string(), "--headless", "--dir",
                                         dir.string(), "--keys", script.string(), "--max-ticks",
                                         std::to_string(ticks), "--screenshot", shot.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb = png_rgb(shot, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    return rgb;
}

std::filesystem::path built_data() {
    // Two steps up drop the program's name and then its directory.
    return bin_path("i3demo").parent_path().parent_path() / "data";
}

std::string core_path() {
    return (bin_path("i3demo").parent_path().parent_path() / "lib" / "i3demo_libretro.so").string();
}

} // namespace test
