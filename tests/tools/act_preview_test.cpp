// act-preview: the library's own player, one GIF image per tick, over the
// background, from the demo's start position or --at.
#include "record/gif_recorder.h"
#include "support/pcx_writer.h"
#include "tool_fixture.h"

#include "gif_frames.h"

namespace tooltest {
namespace {

using test::TestFrame;

// What a viewer shows after each image, in RGB, and each image's delay.
struct Gif {
    std::vector<Bytes> screens;
    std::vector<int> delays;
};

Gif decode_gif(const std::filesystem::path& file) {
    const test::ShownGif shown = test::read_shown_gif(file);
    if (!shown.error.empty()) throw std::runtime_error(shown.error);
    Gif out;
    for (const test::ShownImage& im : shown.images) {
        out.screens.push_back(im.rgb);
        out.delays.push_back(im.delay);
    }
    return out;
}

Bytes background() {
    Bytes px(64000);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(100 + (i % 7));
    return px;
}

// The background with a w x h square of colour c at (x, y), as the screen
// shows it: each index in the palette's colour, its top 6 bits widened by
// the DAC to 8.
Bytes with_square(int x, int y, int w, int h, std::uint8_t c) {
    Bytes s = background();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            s[static_cast<std::size_t>((y + j) * 320 + x + i)] = c;
    const Bytes pal = test::test_palette();
    Bytes rgb(3 * s.size());
    for (std::size_t p = 0; p < s.size(); ++p)
        for (std::size_t k = 0; k < 3; ++k) {
            const unsigned six = pal[3 * s[p] + k] >> 2u;
            rgb[3 * p + k] = static_cast<std::uint8_t>((six << 2) | (six >> 4));
        }
    return rgb;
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
    const Gif g = decode_gif(path("walk.gif"));
    ASSERT_EQ(g.screens.size(), 3u);
    EXPECT_TRUE(g.screens[0] == with_square(252, 51, 4, 3, 9));
    EXPECT_TRUE(g.screens[1] == with_square(254, 52, 4, 3, 9));
    EXPECT_TRUE(g.screens[2] == with_square(251, 52, 2, 2, 5));
    // Tick k is shown from k * 65536 timer cycles, in hundredths rounded to
    // the nearest, as i3demo --record rounds: 0, 5, 11, then 16 at the end.
    EXPECT_EQ(g.delays, (std::vector<int>{5, 6, 5}));
}

// The same act and background recorded by i3demo's recorder straight from
// the frames give the same file: act-preview is that recorder.
TEST_F(ActPreview, IsTheRecordersFileOfTheSameFrames) {
    const Result r = run_tool(
        {"act-preview", str("walk.act"), "--background", str("back.pcx"), "-o", str("walk.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    record::GifMemorySink sink;
    {
        record::GifRecorder rec(sink);
        const Bytes pal = test::test_palette();
        record::ScreenFrame f;
        for (std::size_t i = 0; i < 768; ++i) {
            const unsigned six = pal[i] >> 2u;
            f.palette[i] = static_cast<std::uint8_t>((six << 2) | (six >> 4));
        }
        const int squares[3][5] = {{252, 51, 4, 3, 9}, {254, 52, 4, 3, 9}, {251, 52, 2, 2, 5}};
        for (std::uint64_t k = 0; k < 3; ++k) {
            Bytes px = background();
            const int* q = squares[k];
            for (int j = 0; j < q[3]; ++j)
                for (int i = 0; i < q[2]; ++i)
                    px[static_cast<std::size_t>((q[1] + j) * 320 + q[0] + i)] =
                        static_cast<std::uint8_t>(q[4]);
            std::copy(px.begin(), px.end(), f.pixels.begin());
            f.cycle = pc::tick_due(k);
            rec.add(f);
        }
        ASSERT_TRUE(rec.finish(pc::tick_due(3)));
    }
    EXPECT_TRUE(read_bytes(path("walk.gif")) == sink.bytes());
}

TEST_F(ActPreview, StartsWhereAskedAndKeepsTheTimersPace) {
    std::vector<TestFrame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(test::solid_frame(1, 1, 7, 10));
    write("long.act", test::act_file(frames));
    const Result r = run_tool({"act-preview", str("long.act"), "--background", str("back.pcx"),
                               "--at", "10,20", "-o", str("long.gif")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Gif g = decode_gif(path("long.gif"));
    ASSERT_EQ(g.screens.size(), 100u);
    EXPECT_TRUE(g.screens[0] == with_square(10, 20, 1, 1, 7));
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
