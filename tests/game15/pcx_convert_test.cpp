// A PCX file made by a common image tool (ImageMagick) decodes to the
// colours of the picture it was made from.
#include "support/fixture.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

namespace {

using namespace game15;

// A real ImageMagick, or nothing. A `convert` elsewhere on the PATH may be
// a stand-in that only serves image viewing, so only these are tried.
std::optional<std::string> image_tool() {
    for (const char* tool : {"/usr/bin/convert", "/usr/bin/magick"}) {
        if (!std::filesystem::exists(tool)) continue;
        const std::string command = std::string(tool) + " -version 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) continue;
        std::string out;
        std::array<char, 256> chunk;
        while (std::fgets(chunk.data(), chunk.size(), pipe))
            out += chunk.data();
        if (::pclose(pipe) == 0 && out.find("ImageMagick") != std::string::npos) return tool;
    }
    return std::nullopt;
}

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
        return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
    }
};

// 250 colours (with "+dither -colors 256" the tool keeps them all exactly;
// "-type Palette" alone would merge close ones), in flat 8 x 8 tiles in
// the top half and as noise in the bottom half, so that the file holds long
// runs, single pixels and indices of C0h and more.
std::vector<Rgb> source_picture() {
    std::vector<Rgb> p(64000);
    std::uint32_t noise = 2024;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int k;
            if (y < 100) {
                k = (x / 8 + (y / 8) * 40) % 250;
            } else {
                noise = noise * 1103515245u + 12345u;
                k = static_cast<int>((noise >> 16) % 250);
            }
            p[static_cast<std::size_t>(y) * 320 + x] = {static_cast<std::uint8_t>(k),
                                                        static_cast<std::uint8_t>(k * 3),
                                                        static_cast<std::uint8_t>(255 - k)};
        }
    }
    return p;
}

void write_ppm(const std::filesystem::path& path, const std::vector<Rgb>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n320 200\n255\n";
    for (const Rgb& c : pixels)
        out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
}

class PcxFromImageMagick : public test::MachineTest {};

TEST_F(PcxFromImageMagick, DecodesToTheSourceColourAtEveryPixel) {
    const std::optional<std::string> tool = image_tool();
    if (!tool)
        GTEST_SKIP() << "no real ImageMagick at /usr/bin/convert or /usr/bin/magick "
                        "(scripts/install-deps installs it)";
    const std::vector<Rgb> source = source_picture();
    write_ppm(dir_.path() / "source.ppm", source);
    const std::string command = *tool + " '" + (dir_.path() / "source.ppm").string() +
                                "' +dither -colors 256 '" + (dir_.path() / "back.pcx").string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    ASSERT_EQ(run([] { pcx2buf("back.pcx"); }), std::nullopt);
    // The tool wrote the kind of picture the library reads.
    EXPECT_EQ(PCX.PCXHeader.header, 10);
    EXPECT_EQ(PCX.PCXHeader.bit_pix, 8);
    EXPECT_EQ(PCX.Info.Num_plane, 1);
    EXPECT_EQ(p256.ExtendPalette, 12);

    // Colours, not indices: the tool numbers its palette its own way.
    for (std::size_t i = 0; i < 64000; ++i) {
        const ColorRegister& c = p256.Palette[ScrBuf[i]];
        ASSERT_EQ((Rgb{c.red, c.green, c.blue}), source[i])
            << "pixel " << i % 320 << "," << i / 320 << " index " << int(ScrBuf[i]);
    }

    // And on the screen, after the palette is loaded: each component as the
    // DAC's 6 bits widened again.
    init_256();
    set_plt();
    pc::_fmemcpy(Scr, ScrBuf_far, static_cast<std::uint16_t>(kScreenBytes));
    std::vector<std::uint8_t> rgb(pc::Vga::kRgbBytes);
    m().vga().visible_rgb(rgb.data());
    auto shown = [](std::uint8_t v) { return pc::widen_dac(static_cast<std::uint8_t>(v >> 2)); };
    for (std::size_t i = 0; i < 64000; ++i) {
        ASSERT_EQ((Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}),
                  (Rgb{shown(source[i].r), shown(source[i].g), shown(source[i].b)}))
            << "pixel " << i % 320 << "," << i / 320;
    }
}

} // namespace
