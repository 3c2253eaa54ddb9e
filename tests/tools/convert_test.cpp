// pcx2png and png2pcx: the picture's indices and palette survive both ways,
// and the PCX written is of the kind the demo reads.
#include "support/pcx_writer.h"
#include "tool_fixture.h"

#include <map>

namespace tooltest {
namespace {

constexpr int W = 320, H = 200;

// Every value 0-255, long runs (longer than 63, across line ends) and
// single pixels, values of 192 and more among them.
Bytes busy_picture() {
    Bytes px(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t v;
            if (y < 50)
                v = static_cast<std::uint8_t>((x + y * W) % 256);
            else if (y < 100)
                v = static_cast<std::uint8_t>(200 + (y % 3)); // runs of 320, value >= 192
            else if (y < 150)
                v = static_cast<std::uint8_t>(x < 100 ? 7 : 250); // run that ends mid-line
            else
                v = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            px[static_cast<std::size_t>(y * W + x)] = v;
        }
    return px;
}

// Decodes PCX picture data line by line, failing on anything the demo's
// kind of file must not hold: a run across a line end, a run longer than
// 63 (cannot be coded), a value of 192 or more written as a literal.
::testing::AssertionResult lines_are_coded_one_by_one(const Bytes& file, Bytes& pixels) {
    std::size_t at = 128;
    pixels.clear();
    for (int y = 0; y < H; ++y) {
        int x = 0;
        while (x < W) {
            if (at >= file.size() - 769)
                return ::testing::AssertionFailure() << "data ends in line " << y;
            const std::uint8_t code = file[at++];
            if ((code & 0xC0) == 0xC0) {
                const int run = code & 0x3F;
                if (run == 0) return ::testing::AssertionFailure() << "empty run in line " << y;
                if (x + run > W)
                    return ::testing::AssertionFailure() << "run crosses the end of line " << y;
                pixels.insert(pixels.end(), static_cast<std::size_t>(run), file[at++]);
                x += run;
            } else {
                pixels.push_back(code);
                ++x;
            }
        }
    }
    if (at != file.size() - 769)
        return ::testing::AssertionFailure() << "bytes after the last line";
    return ::testing::AssertionSuccess();
}

class Convert : public ToolTest {};

TEST_F(Convert, IndexedPngRoundTripsIndicesAndPaletteExactly) {
    const Bytes px = busy_picture();
    write_indexed_png(path("in.png"), W, H, px, test_palette());
    Result r = run_tool({"png2pcx", str("in.png"), "-o", str("pic.pcx")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run_tool({"pcx2png", str("pic.pcx"), "-o", str("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ""); // no console line of the library reaches standard output

    const Png out = read_png(path("out.png"));
    EXPECT_TRUE(out.indexed);
    EXPECT_EQ(out.width, W);
    EXPECT_EQ(out.height, H);
    EXPECT_EQ(out.pixels, px);
    EXPECT_EQ(out.palette, test_palette());
}

TEST_F(Convert, PcxIsOfTheKindTheDemoReads) {
    const Bytes px = busy_picture();
    write_indexed_png(path("in.png"), W, H, px, test_palette());
    ASSERT_EQ(run_tool({"png2pcx", str("in.png"), "-o", str("pic.pcx")}).status, 0);
    const Bytes pcx = read_bytes(path("pic.pcx"));
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[0], 10); // manufacturer
    EXPECT_EQ(pcx[1], 5);  // version
    EXPECT_EQ(pcx[2], 1);  // run-length coding
    EXPECT_EQ(pcx[3], 8);  // bits per pixel
    EXPECT_EQ(pcx[8] | pcx[9] << 8, 319);
    EXPECT_EQ(pcx[10] | pcx[11] << 8, 199);
    EXPECT_EQ(pcx[65], 1); // planes
    EXPECT_EQ(pcx[66] | pcx[67] << 8, 320);
    EXPECT_EQ(pcx[pcx.size() - 769], 12);
    const std::vector<Rgb> pal = test_palette();
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ((Rgb{pcx[pcx.size() - 768 + 3 * i], pcx[pcx.size() - 767 + 3 * i],
                       pcx[pcx.size() - 766 + 3 * i]}),
                  pal[i])
            << i;
    Bytes decoded;
    EXPECT_TRUE(lines_are_coded_one_by_one(pcx, decoded));
    EXPECT_EQ(decoded, px);
}

TEST_F(Convert, Pcx2PngShowsWhatTheDecoderGives) {
    // A file from the tests' own PCX writer, including a code C0h (a run of
    // nothing) that the demo's decoder skips.
    const Bytes px = test::background_pixels();
    Bytes file = test::pcx_picture(px, W, H, test::test_palette());
    file.insert(file.begin() + 128, {0xC0, 0x55});
    write("back.pcx", file);
    const Result r = run_tool({"pcx2png", str("back.pcx"), "-o", str("back.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Png out = read_png(path("back.png"));
    EXPECT_EQ(out.pixels, px);
    const Bytes pal = test::test_palette();
    ASSERT_EQ(out.palette.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(out.palette[i], (Rgb{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]})) << i;
}

TEST_F(Convert, RgbPictureOfFewColoursGetsItsOwnPalette) {
    Bytes rgba(W * H * 4);
    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {12, 34, 56}};
    for (std::size_t i = 0; i < W * H; ++i) {
        const Rgb& c = colours[(i / 7) % 5];
        rgba[4 * i] = c[0];
        rgba[4 * i + 1] = c[1];
        rgba[4 * i + 2] = c[2];
        rgba[4 * i + 3] = 255;
    }
    write_rgba_png(path("in.png"), W, H, rgba);
    ASSERT_EQ(run_tool({"png2pcx", str("in.png"), "-o", str("pic.pcx")}).status, 0);
    ASSERT_EQ(run_tool({"pcx2png", str("pic.pcx"), "-o", str("out.png")}).status, 0);
    const Png out = read_png(path("out.png"));
    for (std::size_t i = 0; i < W * H; ++i)
        ASSERT_EQ(out.palette[out.pixels[i]], colours[(i / 7) % 5]) << "pixel " << i;
}

TEST_F(Convert, MoreThan256ColoursNeedAPalette) {
    Bytes rgba(W * H * 4, 255);
    for (std::size_t i = 0; i < W * H; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(i % 256);
        rgba[4 * i + 1] = static_cast<std::uint8_t>((i / 256) % 2);
    }
    write_rgba_png(path("in.png"), W, H, rgba);
    const Result r = run_tool({"png2pcx", str("in.png"), "-o", str("pic.pcx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("512 colours, more than 256"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--palette"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("pic.pcx")));
}

TEST_F(Convert, PaletteMapsToNearestColourLowestIndexOnTies) {
    // The palette: entries 3 and 9 are the same grey; 200 is pure red.
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    pal[3] = pal[9] = {100, 100, 100};
    pal[200] = {255, 0, 0};
    pal[17] = {0, 0, 250};
    write_indexed_png(path("pal.png"), W, H, Bytes(W * H, 0), pal);
    ASSERT_EQ(run_tool({"png2pcx", str("pal.png"), "-o", str("pal.pcx")}).status, 0);

    struct Case {
        Rgb colour;
        int index;
    };
    const Case cases[] = {
        {{100, 100, 100}, 3}, // exact, twice in the palette: the lower index
        {{104, 98, 100}, 3},  // nearest to the grey
        {{250, 10, 0}, 200},  // nearest to red
        {{0, 0, 255}, 17},
        {{2, 1, 0}, 0}, // black: entry 0 is a colour like any other in a background
    };
    Bytes rgba(W * H * 4, 255);
    for (std::size_t i = 0; i < W * H; ++i)
        for (int c = 0; c < 3; ++c)
            rgba[4 * i + static_cast<std::size_t>(c)] =
                cases[i % 5].colour[static_cast<std::size_t>(c)];
    write_rgba_png(path("in.png"), W, H, rgba);
    for (const char* palette_file : {"pal.pcx", "pal.png"}) {
        SCOPED_TRACE(palette_file);
        const Result r = run_tool({"png2pcx", str("in.png"), "--palette", str(palette_file), "-o",
                                   str("pic.pcx"), "--force"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(run_tool({"pcx2png", str("pic.pcx"), "-o", str("out.png"), "--force"}).status, 0);
        const Png out = read_png(path("out.png"));
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(out.pixels[i], cases[i].index) << "case " << i;
        EXPECT_EQ(out.palette, pal);
    }
}

// A palette PNG is read for its palette alone: one that claims a picture
// far too large to read (and holds no such picture) still gives it.
TEST_F(Convert, PalettePngIsReadForItsPaletteOnly) {
    write("pal.png", png_claiming(16384, 16384, true));
    const std::vector<Rgb> pal = test_palette();
    Bytes rgba(W * H * 4, 255);
    for (std::size_t i = 0; i < W * H; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            rgba[4 * i + c] = pal[(i * 7) % 256][c];
    write_rgba_png(path("in.png"), W, H, rgba);
    const Result r =
        run_tool({"png2pcx", str("in.png"), "--palette", str("pal.png"), "-o", str("pic.pcx")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // every colour is in the palette
    ASSERT_EQ(run_tool({"pcx2png", str("pic.pcx"), "-o", str("out.png")}).status, 0);
    const Png out = read_png(path("out.png"));
    EXPECT_EQ(out.palette, pal);
    for (std::size_t i = 0; i < W * H; ++i)
        ASSERT_EQ(out.pixels[i], (i * 7) % 256) << "pixel " << i;
}

TEST_F(Convert, BadInputsAreRefusedWithOneLine) {
    write_indexed_png(path("small.png"), 32, 20, Bytes(32 * 20, 1), test_palette());
    write("short.pcx", Bytes(500, 10));
    write("notpcx.pcx", Bytes(2000, 0x42));
    write_text("text.png", "not a picture at all");
    // A few dozen bytes that claim 16384 x 16384: refused from the header,
    // before room is made for a gigabyte of pixels.
    write("huge.png", png_claiming(16384, 16384, false));
    write("wide.png", png_claiming(321, 200, true));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"png2pcx", str("small.png"), "-o", str("o.pcx")},
         "is 32 x 20; a background picture is 320 x 200"},
        {{"png2pcx", str("text.png"), "-o", str("o.pcx")}, "is not a PNG file"},
        {{"png2pcx", str("huge.png"), "-o", str("o.pcx")},
         str("huge.png") + ": is 16384 x 16384; a background picture is 320 x 200"},
        {{"png2pcx", str("wide.png"), "-o", str("o.pcx")},
         "is 321 x 200; a background picture is 320 x 200"},
        {{"png2pcx", str("missing.png"), "-o", str("o.pcx")}, "missing.png: no such file"},
        {{"pcx2png", str("short.pcx"), "-o", str("o.png")}, "500 bytes, too short"},
        {{"pcx2png", str("notpcx.pcx"), "-o", str("o.png")}, "is not a PCX file"},
        {{"pcx2png", str("missing.pcx"), "-o", str("o.png")}, "missing.pcx: no such file"},
    };
    for (const Case& c : cases) {
        const Result r = run_tool(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(path("o.pcx")));
    EXPECT_FALSE(std::filesystem::exists(path("o.png")));
}

TEST_F(Convert, ExistingOutputIsRefusedWithoutForce) {
    write_indexed_png(path("in.png"), W, H, busy_picture(), test_palette());
    write_text("pic.pcx", "keep me");
    Result r = run_tool({"png2pcx", str("in.png"), "-o", str("pic.pcx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(path("pic.pcx")), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    r = run_tool({"png2pcx", str("in.png"), "-o", str("pic.pcx"), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_bytes(path("pic.pcx"))[0], 10);
    // Nothing but the output is left in the folder: no temporary file.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path()))
        ++files;
    EXPECT_EQ(files, 2u);
}

TEST_F(Convert, StandardInputAndOutput) {
    write_indexed_png(path("in.png"), W, H, busy_picture(), test_palette());
    const Bytes png = read_bytes(path("in.png"));
    const Result pcx = run_tool({"png2pcx", "-", "-o", "-"}, std::string(png.begin(), png.end()));
    ASSERT_EQ(pcx.status, 0) << pcx.err;
    const Result back = run_tool({"pcx2png", "-", "-o", "-"}, pcx.out);
    ASSERT_EQ(back.status, 0) << back.err;
    write("out.png", Bytes(back.out.begin(), back.out.end()));
    EXPECT_EQ(read_png(path("out.png")).pixels, busy_picture());
}

} // namespace
} // namespace tooltest
