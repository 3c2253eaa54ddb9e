// act-unpack: frames and a manifest from which act-build gives the act back.
#include "act_file.h"
#include "support/pcx_writer.h"
#include "tool_fixture.h"

namespace tooltest {
namespace {

using test::TestFrame;

// Acts are unpacked into a folder of pictures with a manifest, and mostly judged by what comes
// back: the same bytes for an act that act-build made, the same frame fields and pixels for one
// made elsewhere. The two helpers run the commands on names inside the test's own folder, and the
// result of one is the input of the other. Neither passes --force by itself, so each output name
// has to be new within a test.
class ActUnpack : public ToolTest {
  protected:
    Result build(const std::string& manifest, const std::string& out) {
        return run_tool({"act-build", str(manifest), "-o", str(out)});
    }
    // Extra arguments go last, after the output folder; the tests use this for --palette and
    // --force.
    Result unpack(const std::string& act, const std::string& dir,
                  std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"act-unpack", str(act), "-o", str(dir)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(args);
    }
};

TEST_F(ActUnpack, BuildUnpackBuildGivesTheSameAct) {
    Bytes px(5 * 4);
    // Every third pixel is the transparent index 0 and the others run from 191 to 209, so a lost
    // or shifted index shows up in the final comparison.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 190 + i);
    write_indexed_png(path("art/a.png"), 5, 4, px, test_palette());
    write_indexed_png(path("art/b.png"), 1, 7, Bytes(7, 255), test_palette());
    write_rgba_png(path("art/c.png"), 2, 1, Bytes{255, 0, 0, 255, 0, 0, 0, 0});
    // Lends only its palette, which the RGBA picture c.png needs to be turned into indices.
    write_indexed_png(path("art/pal.png"), 1, 1, Bytes{0}, test_palette());
    // Each frame states its timing or movement another way, and all have to survive as stored
    // bytes. The move of -7 over 5 ticks does not divide evenly, so its steps differ. In the last
    // frame 400 ms is about 7.3 ticks at 18.2065 a second, which leaves the pair [9, 9] in place
    // 29 far beyond the ticks played.
    write_text("art/act.toml", R"(
palette = "pal.png"
[[frame]]
image = "a.png"
ticks = 3
step = [2, -1]
[[frame]]
image = "b.png"
ticks = 4
steps = [[0, -4], [0, 0], [1, 0]]
[[frame]]
image = "c.png"
ticks = 5
move = [-7, 3]
[[frame]]
image = "a.png"
ticks = 2
pairs = [[0, 0], [1, 1], [0, 0], [0, 0], [-3, 0]]
[[frame]]
image = "b.png"
repeat = 0
[[frame]]
image = "c.png"
duration_ms = 400
pairs = [[1, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0],
         [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0],
         [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [9, 9]]
)");
    ASSERT_EQ(build("art/act.toml", "first.act").status, 0);
    const Result u = unpack("first.act", "unpacked");
    ASSERT_EQ(u.status, 0) << u.err;
    // Nothing in an act from act-build is dropped by unpacking, so there is nothing to warn about.
    EXPECT_EQ(u.err, "");
    const Result b = build("unpacked/manifest.toml", "second.act");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(read_bytes(path("second.act")), read_bytes(path("first.act")));

    // Pairs beyond the repeat count are kept with `pairs`.
    const std::string manifest(
        reinterpret_cast<const char*>(read_bytes(path("unpacked/manifest.toml")).data()),
        read_bytes(path("unpacked/manifest.toml")).size());
    EXPECT_NE(manifest.find("pairs = [[0, 0], [1, 1], [0, 0], [0, 0], [-3, 0]]"), std::string::npos)
        << manifest;
    // Equal pairs on all 3 ticks are written back in the short form.
    EXPECT_NE(manifest.find("step = [2, -1]"), std::string::npos) << manifest;
    // A stored repeat count of 0 is no tick count: it comes back as the byte.
    EXPECT_NE(manifest.find("image = \"frame_04.png\"\nrepeat = 0 #"), std::string::npos)
        << manifest;
    // Act-build refuses ticks = 0, so a manifest with that line could not be built again.
    EXPECT_EQ(manifest.find("ticks = 0"), std::string::npos) << manifest;
}

// An act made elsewhere, with bytes nobody reads (reserved bytes, room after
// an image), repeat count 0 and pairs beyond the repeat count: what the
// player reads comes back, each frame's count, pairs and image.
TEST_F(ActUnpack, ForeignActKeepsWhatThePlayerReads) {
    // With repeat count 0, both pairs set below, in places 0 and 12, lie beyond the count.
    TestFrame a = test::solid_frame(3, 2, 0, 0);
    a.pixels = {1, 0, 2, 200, 0, 3};
    a.pairs[0] = {4, 0};
    a.pairs[12] = {-1, 2};
    a.padding = 9;
    TestFrame b = test::solid_frame(2, 2, 5, 30, -2, 1);
    const Bytes original = test::act_file({a, b});
    write("old.act", original);
    const Result u = unpack("old.act", "out");
    ASSERT_EQ(u.status, 0) << u.err;
    EXPECT_NE(
        u.err.find("frame 0: its 8 reserved bytes and the 9 bytes after its image are not kept"),
        std::string::npos)
        << u.err;
    ASSERT_EQ(build("out/manifest.toml", "new.act").status, 0);

    const Bytes rebuilt = read_bytes(path("new.act"));
    // The files cannot be compared whole: without the 9 bytes after the first image, the second
    // frame starts 9 bytes earlier. Both are parsed and compared frame by frame instead.
    const content::ActInfo was = content::inspect_act(original),
                           now = content::inspect_act(rebuilt);
    ASSERT_TRUE(now.problems.empty());
    ASSERT_EQ(now.header[63], was.header[63]);
    ASSERT_EQ(now.frames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& x = was.frames[i];
        const auto& y = now.frames[i];
        EXPECT_EQ(y.repeat, x.repeat);
        EXPECT_EQ(y.pairs, x.pairs);
        EXPECT_EQ(y.width, x.width);
        EXPECT_EQ(y.height, x.height);
        const std::size_t n = static_cast<std::size_t>(x.width * x.height);
        const auto pixels = [n](const Bytes& f, const content::ActFrameInfo& fr) {
            // Frame offsets count from the end of the 128-byte header, and the pixels follow the
            // frame's own 71 bytes: a frame at offset 0 has its first pixel at byte 199.
            const auto at = static_cast<std::ptrdiff_t>(128 + fr.offset + 71);
            return Bytes(f.begin() + at, f.begin() + at + static_cast<std::ptrdiff_t>(n));
        };
        EXPECT_EQ(pixels(rebuilt, y), pixels(original, x));
    }
}

TEST_F(ActUnpack, FramesAreIndexedPngsWithThePalette) {
    TestFrame a = test::solid_frame(3, 2, 0, 1);
    a.pixels = {0, 17, 255, 1, 2, 3};
    write("a.act", test::act_file({a}));
    ASSERT_EQ(unpack("a.act", "grey").status, 0);
    Png png = read_png(path("grey/frame_00.png"));
    EXPECT_TRUE(png.indexed);
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.pixels, a.pixels);
    ASSERT_EQ(png.palette.size(), 256u);
    // Without --palette the colours are a grey ramp, index 17 being (17, 17, 17), so the index can
    // be read from the colour.
    for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        EXPECT_EQ(png.palette[i], (Rgb{v, v, v})) << i;
    }

    // The picture's pixels play no part; only its palette is taken.
    write("back.pcx", test::pcx_picture(Bytes(64000, 1), 320, 200, test::test_palette()));
    ASSERT_EQ(unpack("a.act", "coloured", {"--palette", str("back.pcx")}).status, 0);
    png = read_png(path("coloured/frame_00.png"));
    EXPECT_EQ(png.pixels, a.pixels);
    const Bytes pal = test::test_palette();
    // The palette is a flat run of red, green and blue bytes: entry 17 is at 51, 52 and 53. The
    // indices above stay the same whichever palette is given.
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(png.palette[i], (Rgb{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]})) << i;
}

TEST_F(ActUnpack, RefusalsLeaveNothingBehind) {
    Bytes bad = test::act_file({test::solid_frame(2, 2, 1, 31)});
    write("bad.act", bad);
    write("empty.act", test::act_file({test::solid_frame(0, 4, 1)}));
    write("good.act", test::act_file({test::solid_frame(2, 2, 1)}));
    write_text("taken/other.txt", "mine");
    write_text("file", "not a folder");
    struct Case {
        std::string act, dir, message;
    };
    // The first three cases name folders that do not exist, so a folder made before the refusal
    // would appear in the listing below.
    const Case cases[] = {
        {"bad.act", "o1",
         "the demo's loader would refuse it: frame 0: repeat count 31 is above 30"},
        {"empty.act", "o2", "frame 0 has an empty image (0 x 4)"},
        {"none.act", "o3", "no such file"},
        {"good.act", "taken", "already exists and is not empty; give --force"},
        {"good.act", "file", "exists and is not a folder"},
    };
    for (const Case& c : cases) {
        const Result r = unpack(c.act, c.dir);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Nothing but what the test wrote.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. The listing does not go into subfolders, which is
    // why taken/ is checked separately.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"bad.act", "empty.act", "file", "good.act", "taken"}));
    EXPECT_FALSE(std::filesystem::exists(path("taken/manifest.toml")));

    const Result forced = unpack("good.act", "taken", {"--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(std::filesystem::exists(path("taken/manifest.toml")));
    // --force adds to the folder and does not empty it.
    EXPECT_TRUE(std::filesystem::exists(path("taken/other.txt")));
}

} // namespace
} // namespace tooltest
