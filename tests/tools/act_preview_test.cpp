// act-preview: the library's own player, one GIF image per tick, over the
// background, from the demo's start position or --at.
#include "support/pcx_writer.h"
#include "tool_fixture.h"

#include <gif_lib.h>

#include <cstring>

namespace tooltest {
namespace {

using test::TestFrame;

struct Gif {
    std::vector<Bytes> screens; // each image laid over the one before
    std::vector<int> delays;
    std::vector<Rgb> palette;
};

int read_from(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<std::pair<const Bytes*, std::size_t>*>(gif->UserData);
    const std::size_t left = src->first->size() - src->second;
    const std::size_t k = std::min(left, static_cast<std::size_t>(n));
    std::memcpy(out, src->first->data() + src->second, k);
    src->second += k;
    return static_cast<int>(k);
}

Gif decode_gif(const Bytes& bytes) {
    std::pair<const Bytes*, std::size_t> src{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, read_from, &error);
    if (!gif) throw std::runtime_error("not a GIF");
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        throw std::runtime_error("bad GIF");
    }
    Gif out;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType c = gif->SColorMap->Colors[i];
        out.palette.push_back({c.Red, c.Green, c.Blue});
    }
    Bytes screen(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        const GifImageDesc& d = img.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                screen[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] =
                    img.RasterBits[y * d.Width + x];
        out.screens.push_back(screen);
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        out.delays.push_back(gcb.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return out;
}

Bytes background() {
    Bytes px(64000);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(100 + (i % 7));
    return px;
}

// The background with a w x h square of colour c at (x, y).
Bytes with_square(int x, int y, int w, int h, std::uint8_t c) {
    Bytes s = background();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            s[static_cast<std::size_t>((y + j) * 320 + x + i)] = c;
    return s;
}

class ActPreview : public ToolTest {
  protected:
    void SetUp() override {
        write("back.pcx", test::pcx_picture(background(), 320, 200, test::test_palette()));
        // Frame 0: 2 ticks moving (2, 1); frame 1: 1 tick moving (-3, 0).
        write("walk.act", test::act_file({test::solid_frame(4, 3, 9, 2, 2, 1),
                                          test::solid_frame(2, 2, 5, 1, -3, 0)}));
    }
};

TEST_F(ActPreview, PlaysTheActOnceFromTheStartPosition) {
    const Result r = run_tool(
        {"act-preview", str("walk.act"), "--background", str("back.pcx"), "-o", str("walk.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ""); // the library's status line never reaches standard output
    const Gif g = decode_gif(read_bytes(path("walk.gif")));
    ASSERT_EQ(g.screens.size(), 3u);
    EXPECT_EQ(g.screens[0], with_square(252, 51, 4, 3, 9));
    EXPECT_EQ(g.screens[1], with_square(254, 52, 4, 3, 9));
    EXPECT_EQ(g.screens[2], with_square(251, 52, 2, 2, 5));
    for (int d : g.delays)
        EXPECT_TRUE(d == 5 || d == 6) << d;
    // What the screen shows: the palette's top 6 bits, widened by the DAC.
    const Bytes pal = test::test_palette();
    ASSERT_EQ(g.palette.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned six = pal[3 * i + c] >> 2;
            EXPECT_EQ(g.palette[i][c], (six << 2) | (six >> 4)) << i;
        }
}

TEST_F(ActPreview, StartsWhereAskedAndKeepsTheTimersPace) {
    std::vector<TestFrame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(test::solid_frame(1, 1, 7, 10));
    write("long.act", test::act_file(frames));
    const Result r = run_tool({"act-preview", str("long.act"), "--background", str("back.pcx"),
                               "--at", "10,20", "-o", str("long.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Gif g = decode_gif(read_bytes(path("long.gif")));
    ASSERT_EQ(g.screens.size(), 100u);
    EXPECT_EQ(g.screens[0], with_square(10, 20, 1, 1, 7));
    int total = 0;
    for (int d : g.delays)
        total += d;
    EXPECT_EQ(total, 549); // 100 ticks at 18.2065 a second: 5.49 s
}

TEST_F(ActPreview, BadInputsAndUsage) {
    write("bad.act", test::act_file({test::solid_frame(2, 2, 1, 40)}));
    write("noise.pcx", Bytes(2000, 0x42));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"act-preview", str("bad.act"), "--background", str("back.pcx"), "-o", str("o.gif")},
         1,
         "repeat count 40 is above 30"},
        {{"act-preview", str("none.act"), "--background", str("back.pcx"), "-o", str("o.gif")},
         1,
         "none.act: no such file"},
        {{"act-preview", str("walk.act"), "--background", str("none.pcx"), "-o", str("o.gif")},
         1,
         "none.pcx: no such file"},
        {{"act-preview", str("walk.act"), "--background", str("noise.pcx"), "-o", str("o.gif")},
         1,
         "is not a PCX file"},
        {{"act-preview", str("walk.act"), "--background", str("back.pcx"), "--at", "400,0", "-o",
          str("o.gif")},
         2,
         "off the screen"},
        {{"act-preview", str("walk.act"), "--background", str("back.pcx"), "--at", "12", "-o",
          str("o.gif")},
         2,
         "--at wants X,Y"},
        {{"act-preview", str("walk.act"), "-o", str("o.gif")}, 2, "--background"},
    };
    for (const Case& c : cases) {
        const Result r = run_tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(path("o.gif")));
}

} // namespace
} // namespace tooltest
