// act-build: what each manifest key makes of a frame.
#include "act_file.h"
#include "tool_fixture.h"

#include <nlohmann/json.hpp>

namespace tooltest {
namespace {

using content::Pair;

// Reads back the act that act-build wrote, with the tool's own checks.
struct BuiltAct {
    content::ActInfo info;
    Bytes file;
};

// Runs act-build on manifests written into the test's folder. build() does the whole round for a
// successful run: write, build, read back and check. Tests that expect a refusal call run_tool
// themselves.
class ActBuild : public ToolTest {
  protected:
    // A small indexed frame: w x h pixels of colour `c`.
    void indexed_frame(const std::string& name, int w, int h, std::uint8_t c) const {
        // The name may hold folders, as in "walk/b.png", so they are made first.
        std::filesystem::create_directories(path(name).parent_path());
        write_indexed_png(path(name), w, h, Bytes(static_cast<std::size_t>(w * h), c),
                          test_palette());
    }
    // Every call writes the same out.act, hence --force for tests that build more than once.
    // `extra` goes at the end of the command line. A failed run or a reported problem fails the
    // test but does not stop it here, as EXPECT is not fatal.
    BuiltAct build(const std::string& manifest, const std::string& name = "act.toml",
                   std::vector<std::string> extra = {}) {
        write_text(name, manifest);
        std::vector<std::string> args{"act-build", str(name), "-o", str("out.act"), "--force"};
        args.insert(args.end(), extra.begin(), extra.end());
        last_ = run_tool(args);
        EXPECT_EQ(last_.status, 0) << last_.err;
        BuiltAct b;
        b.file = read_bytes(path("out.act"));
        b.info = content::inspect_act(b.file);
        EXPECT_TRUE(b.info.problems.empty());
        return b;
    }
    // The run of the latest build(), kept for tests that look at its warnings; the next build()
    // replaces it.
    Result last_;
};

// `n` must not exceed the number of pairs in the frame.
std::vector<Pair> first_pairs(const content::ActFrameInfo& f, std::size_t n) {
    return std::vector<Pair>(f.pairs.begin(), f.pairs.begin() + static_cast<std::ptrdiff_t>(n));
}

// Each block is a 71-byte prefix followed by width x height pixels, so the frames take 71 + 6 = 77
// and 71 + 4 = 75 bytes, and the file 128 + 77 + 75 = 280. The size is an ASSERT because the lines
// below index into the file.
TEST_F(ActBuild, WritesTheActFileLayout) {
    indexed_frame("a.png", 3, 2, 5);
    indexed_frame("b.png", 1, 4, 200);
    const BuiltAct act =
        build("[[frame]]\nimage = \"a.png\"\nticks = 4\n[[frame]]\nimage = \"b.png\"\n");
    const Bytes& f = act.file;
    ASSERT_EQ(f.size(), 128u + (71 + 6) + (71 + 4));
    // Header words are stored low byte first; word n is at bytes 2n and 2n + 1.
    EXPECT_EQ(f[0] | f[1] << 8, 77);    // header word 0: size of block 0
    EXPECT_EQ(f[2] | f[3] << 8, 75);    // word 1
    EXPECT_EQ(f[126] | f[127] << 8, 1); // word 63: the last frame's index
    EXPECT_EQ(f[128], 4);               // repeat count
    // The repeat count takes 1 byte and the 30 pairs 2 bytes each, so the width is at 1 + 60 = 61.
    EXPECT_EQ(f[128 + 61], 3);          // width
    EXPECT_EQ(f[128 + 62], 2);          // height
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f[128 + 71 + static_cast<std::size_t>(i)], 5);
    // Blocks follow each other without a gap: frame 1 starts at 128 + 77, and its first pixel is
    // another 71 bytes on.
    EXPECT_EQ(f[128 + 77], 1); // frame 1: no ticks given, 1 tick
    EXPECT_EQ(f[128 + 77 + 71], 200);
}

// The tick counts in the table put one tick at about 54.9 ms. The quotient is rounded to the
// nearest whole number and then held within 1 to 30; only a value changed by that limit gives a
// warning. So 1620 ms (29.49) becomes 29 silently, while 2000 ms (36.4) becomes 30 with a warning.
TEST_F(ActBuild, DurationInMillisecondsBecomesTicks) {
    indexed_frame("a.png", 2, 2, 1);
    struct Case {
        double ms;
        int ticks;
        bool warned;
    };
    const Case cases[] = {
        {165, 3, false},                      // 3.004 ticks
        {55, 1, false},                       // 1.001
        {82, 1, false},                       // 1.493: rounded down
        {83, 2, false},                       // 1.511: rounded up
        {1000, 18, false}, {1620, 29, false}, // 29.49
        {1648, 30, false},                    // 30.004
        {27, 1, true},                        // 0.49: clamped up to 1
        {0, 1, true},      {2000, 30, true},  // 36.4: clamped down to 30
        {137.5, 3, false},                    // 2.503: fractions are allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // The stream prints 165 without a decimal point and 137.5 with one, so both TOML integers
        // and floats are read.
        std::ostringstream m;
        m << "[[frame]]\nimage = \"a.png\"\nduration_ms = " << c.ms << "\n";
        const BuiltAct act = build(m.str());
        EXPECT_EQ(act.info.frames.at(0).repeat, c.ticks);
        EXPECT_EQ(last_.err.find("clamped") != std::string::npos, c.warned) << last_.err;
    }
}

// The position after tick k is move * k / ticks rounded down, and each pair is the difference from
// the position before. For -6 over 4 ticks the positions are -2, -3, -5, -6, which gives -2, -1,
// -2, -1. Rounding down, not towards zero, is why -1 over 3 ticks moves on the first tick and 1
// over 4 on the last. The pairs thus add up to the exact move.
TEST_F(ActBuild, MoveIsSpreadOverTheTicks) {
    indexed_frame("a.png", 2, 2, 1);
    struct Case {
        int tx, ty, ticks;
        std::vector<Pair> pairs;
    };
    // The row with 254 and -256 over 2 ticks reaches 127 and -128, the two ends of a signed byte.
    const Case cases[] = {
        {-6, 0, 4, {{-2, 0}, {-1, 0}, {-2, 0}, {-1, 0}}},
        {7, -3, 3, {{2, -1}, {2, -1}, {3, -1}}},
        {5, 0, 2, {{2, 0}, {3, 0}}},
        {1, 0, 4, {{0, 0}, {0, 0}, {0, 0}, {1, 0}}},
        {-1, 2, 3, {{-1, 0}, {0, 1}, {0, 1}}},
        {254, -256, 2, {{127, -128}, {127, -128}}},
        {9, 9, 1, {{9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty << " over " << c.ticks);
        const BuiltAct act =
            build("[[frame]]\nimage = \"a.png\"\nticks = " + std::to_string(c.ticks) +
                  "\nmove = [" + std::to_string(c.tx) + ", " + std::to_string(c.ty) + "]\n");
        const content::ActFrameInfo& f = act.info.frames.at(0);
        EXPECT_EQ(first_pairs(f, c.pairs.size()), c.pairs);
        // Pairs after the repeat count stay zero.
        for (std::size_t k = c.pairs.size(); k < 30; ++k)
            EXPECT_EQ(f.pairs[k], (Pair{0, 0})) << k;
    }
}

// Four ways to fill the pairs: `step` repeats one pair for each tick, `steps` lists them tick by
// tick and leaves the rest zero, `pairs` writes the list as it stands, and an entry without motion
// has only zeros.
TEST_F(ActBuild, StepStepsAndPairs) {
    indexed_frame("a.png", 2, 2, 1);
    const BuiltAct act = build(R"(
[[frame]]
image = "a.png"
ticks = 3
step = [2, -1]

[[frame]]
image = "a.png"
ticks = 3
steps = [[0, -4], [1, -2]]

[[frame]]
image = "a.png"
ticks = 2
pairs = [[0, 0], [0, 0], [1, 0], [-128, 127]]

[[frame]]
image = "a.png"
ticks = 2
)");
    const auto& fr = act.info.frames;
    ASSERT_EQ(fr.size(), 4u);
    // The empty braces set all 120 pairs to zero, so only the others need filling in, and the loop
    // below also catches a stray value anywhere in a frame.
    Pair expect[4][30] = {};
    for (int k = 0; k < 3; ++k)
        expect[0][k] = {2, -1};
    expect[1][0] = {0, -4};
    expect[1][1] = {1, -2};
    // Pairs 2 and 3 lie beyond this frame's 2 ticks, yet `pairs` still stores them.
    expect[2][2] = {1, 0};
    expect[2][3] = {-128, 127};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < 30; ++k)
            EXPECT_EQ(fr[i].pairs[k], expect[i][k]) << "frame " << i << " pair " << k;
}

// The first entry takes both defaults. The second gives its own timing and motion in other keys
// than the defaults use, so the test also shows that `duration_ms` displaces a default `ticks`,
// and `move` a default `step`.
TEST_F(ActBuild, DefaultsFillWhatAnEntryLeavesOut) {
    indexed_frame("a.png", 2, 2, 1);
    const BuiltAct act = build(R"(
[defaults]
ticks = 2
step = [1, 0]

[[frame]]
image = "a.png"

[[frame]]
image = "a.png"
duration_ms = 165
move = [0, 6]
)");
    const auto& fr = act.info.frames;
    ASSERT_EQ(fr.size(), 2u);
    EXPECT_EQ(fr[0].repeat, 2);
    // The third pair is zero because the default step fills only the 2 ticks of this frame.
    EXPECT_EQ(first_pairs(fr[0], 3), (std::vector<Pair>{{1, 0}, {1, 0}, {0, 0}}));
    // The entry's own timing and motion replace the defaults' whole.
    EXPECT_EQ(fr[1].repeat, 3);
    // 165 ms is 3 ticks, so the move of 6 is 2 a tick; an x of 1 here would mean that the default
    // step had leaked in.
    EXPECT_EQ(first_pairs(fr[1], 4), (std::vector<Pair>{{0, 2}, {0, 2}, {0, 2}, {0, 0}}));
}

TEST_F(ActBuild, GlobTakesFilesInByteOrderOfTheirNames) {
    // Widths tell the frames apart; byte order puts capitals first.
    indexed_frame("walk/b.png", 4, 1, 1);
    // Expected order: B, a10, a2, b. Capital B (42h) sorts below small a (61h), and a10 comes
    // before a2 because '1' is below '2'; numbers in names are not compared by value.
    indexed_frame("walk/B.png", 1, 1, 1);
    indexed_frame("walk/a10.png", 2, 1, 1);
    indexed_frame("walk/a2.png", 3, 1, 1);
    // Does not match *.png, so it must not add a fifth frame.
    write_text("walk/notes.txt", "not a frame");
    const BuiltAct act = build("[[frame]]\nglob = \"walk/*.png\"\nticks = 2\nstep = [3, 0]\n");
    ASSERT_EQ(act.info.frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(act.info.frames[i].width, static_cast<int>(i + 1));
        EXPECT_EQ(act.info.frames[i].repeat, 2);
        // The entry's ticks and step apply to every file the pattern finds, not just the first.
        EXPECT_EQ(act.info.frames[i].pairs[1], (Pair{3, 0}));
    }
}

// Comparing whole files covers defaults, timing and motion in one go: the first frame takes the
// default 2 ticks and moves 2 a tick, the second has 300 ms, which is 5.46 and so 5 ticks.
TEST_F(ActBuild, JsonManifestIsReadLikeToml) {
    indexed_frame("a.png", 2, 3, 9);
    const BuiltAct toml =
        build("[defaults]\nticks = 2\n[[frame]]\nimage = \"a.png\"\nmove = [4, 0]\n"
              "[[frame]]\nimage = \"a.png\"\nduration_ms = 300\n");
    const BuiltAct json = build(R"({"defaults": {"ticks": 2},
        "frame": [{"image": "a.png", "move": [4, 0]}, {"image": "a.png", "duration_ms": 300}]})",
                                "act.json");
    EXPECT_EQ(json.file, toml.file);
}

TEST_F(ActBuild, PathsAreRelativeToTheManifestsFolder) {
    indexed_frame("art/jump/00.png", 2, 2, 4);
    // From art/acts, ../jump/00.png is art/jump/00.png. Taken from the test's folder instead, the
    // same path would lead out of it and the build would fail.
    write_text("art/acts/jump.toml", "[[frame]]\nimage = \"../jump/00.png\"\n");
    const Result r = run_tool({"act-build", str("art/acts/jump.toml"), "-o", str("jump.act")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(content::inspect_act(read_bytes(path("jump.act"))).frames.at(0).width, 2);
}

// An RGB(A) frame: alpha 0 is index 0, every visible pixel one of 1-255,
// even a colour that is exactly palette entry 0.
TEST_F(ActBuild, OpaqueColourIsNeverMappedToIndexZero) {
    // The entries not set below stay black, so black occurs at 2 and again from 4 on; the expected
    // index 2 shows that the lowest of equal entries is taken.
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    pal[0] = {255, 0, 255}; // the picture's colour 0, exactly the sprite's key colour
    pal[1] = {250, 10, 240};
    pal[2] = {0, 0, 0};
    pal[3] = {0, 200, 0};
    // Only the palette of this image matters; its pixels are filler.
    write_indexed_png(path("pal.png"), 4, 1, Bytes(4, 0), pal);
    // Pixels: transparent, magenta, black, green-ish, transparent magenta.
    const Bytes rgba{0, 0, 0, 0, 255, 0, 255, 255, 0, 0, 0, 255, 10, 190, 10, 255, 255, 0, 255, 0};
    write_rgba_png(path("sprite.png"), 5, 1, rgba);
    const BuiltAct act = build("palette = \"pal.png\"\n[[frame]]\nimage = \"sprite.png\"\n");
    // With a single frame the pixels run from the end of the prefix to the end of the file.
    const Bytes px(act.file.begin() + 128 + 71, act.file.end());
    // Visible magenta equals entry 0 but must go to entry 1, its nearest neighbour among 1-255.
    // The last pixel has the same colour with alpha 0 and becomes 0: transparency decides, not
    // colour.
    EXPECT_EQ(px, (Bytes{0, 1, 2, 3, 0}));
    EXPECT_NE(last_.err.find("largest colour error"), std::string::npos) << last_.err;
}

// A frame whose colours are not in the palette: the warning names every
// colour that moved, where to and how far, the largest first, and the fix.
TEST_F(ActBuild, ColoursThatMoveAreEachNamedWithTheFix) {
    // White is nearest to entry 1: the differences 0, 25 and 165 give the square root of 27850,
    // about 166.9. The brown 103, 60, 40 differs from entry 2 by 3 in red alone.
    std::vector<Rgb> pal(4, Rgb{0, 0, 0});
    pal[1] = {255, 230, 90};
    pal[2] = {100, 60, 40};
    write_indexed_png(path("pal.png"), 1, 1, Bytes{0}, pal);
    // White, a brown off by 3, the brown itself, white again.
    const Bytes rgba{255, 255, 255, 255, 103, 60, 40, 255, 100, 60, 40, 255, 255, 255, 255, 255};
    write_rgba_png(path("sprite.png"), 4, 1, rgba);
    // The returned act is not needed; this test is about the text left in last_.
    build("palette = \"pal.png\"\n[[frame]]\nimage = \"sprite.png\"\n");
    // White occurs twice but counts once, and the exact brown does not count, hence 2 colours. The
    // whole text is compared, so any additional warning fails the test too.
    EXPECT_EQ(last_.err,
              str("act.toml") +
                  ": warning: [[frame]] 1 (line 2), frame 0 (sprite.png): mapped to the palette "
                  "with a largest colour error of 166.9 (#ffffff became index 1, #ffe65a); 2 "
                  "colours moved: #ffffff to index 1 (#ffe65a) by 166.9, #673c28 to index 2 "
                  "(#643c28) by 3.0. To keep every colour, build the whole set with game15 "
                  "build-set (one palette made from back.png and every frame together), or give "
                  "a --palette that holds these colours\n");
}

// The sprite is one pixel of near blue, so the last byte of the act is its index. The manifest
// names red.png in both builds; only the option differs.
TEST_F(ActBuild, CommandLinePaletteOverridesTheManifests) {
    std::vector<Rgb> red(256, Rgb{0, 0, 0}), blue(256, Rgb{0, 0, 0});
    red[7] = {255, 0, 0};
    blue[9] = {0, 0, 255};
    write_indexed_png(path("red.png"), 1, 1, Bytes{7}, red);
    write_indexed_png(path("blue.png"), 1, 1, Bytes{9}, blue);
    write_rgba_png(path("sprite.png"), 1, 1, Bytes{0, 0, 250, 255});
    const std::string m = "palette = \"red.png\"\n[[frame]]\nimage = \"sprite.png\"\n";
    // Black is 250 away and red about 357, so black wins; entry 0 is black too, but a visible
    // pixel may not use it, which leaves 1.
    EXPECT_EQ(build(m).file.back(), 1); // nearest of red's 1-255: a black entry
    EXPECT_EQ(build(m, "act.toml", {"--palette", str("blue.png")}).file.back(), 9);
}

// The pixels are 0, 11, 22 up to 23 * 11 = 253, index 0 included. No palette is named, so nothing
// is mapped and nothing is reported.
TEST_F(ActBuild, IndexedFramesKeepTheirIndices) {
    Bytes px(6 * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(i * 11);
    write_indexed_png(path("a.png"), 6, 4, px, test_palette());
    const BuiltAct act = build("[[frame]]\nimage = \"a.png\"\n");
    EXPECT_EQ(Bytes(act.file.begin() + 128 + 71, act.file.end()), px);
    EXPECT_EQ(last_.err, "");
}

// A sheet as Aseprite exports it (hash form): the second frame trimmed to
// its 2 x 2 content, placed back at (3, 1) of its 6 x 4 source size.
TEST_F(ActBuild, AsepriteSheetWithATrimmedFrame) {
    // Frame 0 fills the left 6 columns of the sheet; the 2 columns to its right hold frame 1 in
    // their top two rows.
    const int sw = 8, sh = 4;
    Bytes sheet(sw * sh, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            sheet[static_cast<std::size_t>(y * sw + x)] = static_cast<std::uint8_t>(10 + y * 6 + x);
    sheet[0 * sw + 6] = 50; // the trimmed frame's 2 x 2 pixels at (6, 0)
    sheet[0 * sw + 7] = 51;
    sheet[1 * sw + 6] = 52;
    sheet[1 * sw + 7] = 53;
    write_indexed_png(path("kick.png"), sw, sh, sheet, test_palette());
    write_text("kick.json", R"({
  "frames": {
    "kick 0.aseprite": {"frame": {"x": 0, "y": 0, "w": 6, "h": 4}, "rotated": false, "trimmed": false,
                        "spriteSourceSize": {"x": 0, "y": 0, "w": 6, "h": 4},
                        "sourceSize": {"w": 6, "h": 4}, "duration": 100},
    "kick 1.aseprite": {"frame": {"x": 6, "y": 0, "w": 2, "h": 2}, "rotated": false, "trimmed": true,
                        "spriteSourceSize": {"x": 3, "y": 1, "w": 2, "h": 2},
                        "sourceSize": {"w": 6, "h": 4}, "duration": 250}
  },
  "meta": {"app": "https://www.aseprite.org/", "image": "kick.png", "size": {"w": 8, "h": 4}}
})");
    // No ticks are given, so each frame takes its own duration from the sheet, while the step
    // applies to both.
    const BuiltAct act = build("[[frame]]\nsheet = \"kick.json\"\nstep = [1, 0]\n");
    const auto& fr = act.info.frames;
    ASSERT_EQ(fr.size(), 2u);
    EXPECT_EQ(fr[0].repeat, 2); // 100 ms
    EXPECT_EQ(fr[1].repeat, 5); // 250 ms: 4.55 ticks
    // Pair 4 belongs to the fifth and last tick, so the step was spread over this frame's own
    // count and not over frame 0's 2 ticks.
    EXPECT_EQ(fr[1].pairs[4], (Pair{1, 0}));
    // The trimmed frame is back at its source size, not the 2 x 2 it has in the sheet.
    for (const auto& f : fr) {
        EXPECT_EQ(f.width, 6);
        EXPECT_EQ(f.height, 4);
    }
    const auto pixels = [&](std::size_t i) {
        // A frame's offset counts from the end of the 128-byte header. The 24 bytes are the 6 x 4
        // pixels.
        const std::size_t at = 128 + fr[i].offset + 71;
        return Bytes(act.file.begin() + static_cast<std::ptrdiff_t>(at),
                     act.file.begin() + static_cast<std::ptrdiff_t>(at + 24));
    };
    Bytes first(24);
    for (std::size_t i = 0; i < 24; ++i)
        first[i] = static_cast<std::uint8_t>(10 + i);
    EXPECT_EQ(pixels(0), first);
    // What was trimmed away is index 0. The content starts at column 3 of row 1, so it lands in
    // columns 3 and 4 of rows 1 and 2.
    Bytes second(24, 0);
    second[1 * 6 + 3] = 50;
    second[1 * 6 + 4] = 51;
    second[2 * 6 + 3] = 52;
    second[2 * 6 + 4] = 53;
    EXPECT_EQ(pixels(1), second);

    // The entry's own ticks win over the sheet's durations.
    EXPECT_EQ(build("[[frame]]\nsheet = \"kick.json\"\nticks = 7\n").info.frames[1].repeat, 7);
}

// TexturePacker's array form, RGBA: the trimmed frame's surround is
// transparent, so index 0.
TEST_F(ActBuild, TexturePackerArraySheet) {
    // Eight opaque red pixels; green and blue stay 0.
    Bytes rgba(4 * 2 * 4, 0);
    for (std::size_t i = 0; i < 8; ++i) {
        rgba[4 * i] = 255;
        rgba[4 * i + 3] = 255;
    }
    write_rgba_png(path("sheet.png"), 4, 2, rgba);
    // These entries have no duration, so the manifest below gives the ticks itself. Frame b is cut
    // at x = 1 of the sheet but placed at x = 2 of its 4 x 2 source size.
    write_text("sheet.json", R"({"frames": [
        {"filename": "a", "frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "rotated": false, "trimmed": false,
         "spriteSourceSize": {"x": 0, "y": 0, "w": 4, "h": 2}, "sourceSize": {"w": 4, "h": 2}},
        {"filename": "b", "frame": {"x": 1, "y": 0, "w": 2, "h": 2}, "rotated": false, "trimmed": true,
         "spriteSourceSize": {"x": 2, "y": 0, "w": 2, "h": 2}, "sourceSize": {"w": 4, "h": 2}}],
      "meta": {"image": "sheet.png"}})");
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    pal[5] = {255, 0, 0};
    write_indexed_png(path("pal.png"), 1, 1, Bytes{0}, pal);
    const BuiltAct act =
        build("palette = \"pal.png\"\n[[frame]]\nsheet = \"sheet.json\"\nticks = 1\n");
    ASSERT_EQ(act.info.frames.size(), 2u);
    // Frame 1 is the last, so its pixels reach the end of the file: two empty columns, then two of
    // red (index 5), in both rows.
    const std::size_t at = 128 + act.info.frames[1].offset + 71;
    EXPECT_EQ(Bytes(act.file.begin() + static_cast<std::ptrdiff_t>(at), act.file.end()),
              (Bytes{0, 0, 5, 5, 0, 0, 5, 5}));

    // A frame packed rotated cannot be cut out as it is: refused.
    write_text("rotated.json",
               R"({"frames": [{"filename": "r", "frame": {"x": 0, "y": 0, "w": 2, "h": 2},
        "rotated": true, "trimmed": false, "spriteSourceSize": {"x": 0, "y": 0, "w": 2, "h": 2},
        "sourceSize": {"w": 2, "h": 2}}], "meta": {"image": "sheet.png"}})");
    write_text("rotated.toml", "palette = \"pal.png\"\n[[frame]]\nsheet = \"rotated.json\"\n");
    // Called directly because build() expects status 0.
    const Result r = run_tool({"act-build", str("rotated.toml"), "-o", str("rotated.act")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("frame \"r\" is rotated in the sheet"), std::string::npos) << r.err;
}

} // namespace
} // namespace tooltest
