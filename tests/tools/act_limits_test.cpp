// act-build refuses, with one clear line and status 1, every manifest that
// breaks a limit of the ACT format or of the demo's player, and writes
// nothing then.
#include "tool_fixture.h"

namespace tooltest {
namespace {

// Act-build is run as a command on small manifests and judged by its exit status, its error text
// and the bytes it writes. Pictures and sheets that sit just inside or just past a limit are made
// before each test, so a test only has to write a manifest naming them. One test walks a table of
// refusals, one builds acts at the very edge of the limits, and one covers an output file that is
// already there. Sizes follow one sum: a 128-byte header, then 71 + width x height bytes a frame.
class ActLimits : public ToolTest {
  protected:
    void SetUp() override {
        frame("a.png", 2, 2);
        frame("wide.png", 256, 1);
        frame("high.png", 1, 256);
        frame("max_side.png", 255, 78); // 19890 pixels: fits
        frame("big.png", 200, 101);     // 20200 pixels
        frame("full.png", 200, 100);    // 20000 pixels, a block of 20071 bytes
        // 51 files, one more than an act can hold. Counting from 100 gives names of equal length,
        // 100 to 150, so that patterns such as 1[0-3]?.png can pick an exact number of them.
        for (int i = 0; i < 51; ++i)
            frame("many/" + std::to_string(100 + i) + ".png", 1, 1);
        // Holds colours rather than palette indices, so a manifest that names it without a palette
        // must be refused, while the indexed pictures need none.
        write_rgba_png(path("rgb.png"), 1, 1, Bytes{1, 2, 3, 255});
        // Files of a few dozen bytes that claim pictures of a gigabyte:
        // refused from their headers, before room is made for the pixels.
        write("claims.png", png_claiming(16384, 16384, false));
        // The underscore matters: the glob claims_*.png matches this file and not claims.png, so
        // the message can only be about 200 x 200 = 40000 pixels.
        write("claims_idx.png", png_claiming(200, 200, true));
        write("sheets/claims.png", png_claiming(16384, 16384, false));
        write_text("sheets/big_image.json", R"({"frames": {"a": {"frame": {"x": 0, "y": 0,
            "w": 2, "h": 2}}}, "meta": {"image": "claims.png"}})");
        write_indexed_png(path("sheets/small.png"), 2, 2, Bytes(4, 1), test_palette());
        // Four frames whose stored part is 2 x 2 but whose sourceSize is 16384 x 16384. The
        // sheet's picture is small and valid, so only a check of the restored canvas size can
        // refuse it, and it has to name the first frame, f0.
        std::string canvases = R"({"meta": {"image": "small.png"}, "frames": {)";
        for (int i = 0; i < 4; ++i)
            canvases += std::string(i ? ", " : "") + "\"f" + std::to_string(i) +
                        R"(": {"frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "trimmed": true,
                "spriteSourceSize": {"x": 0, "y": 0, "w": 2, "h": 2},
                "sourceSize": {"w": 16384, "h": 16384}})";
        write_text("sheets/big_canvas.json", canvases + "}}");
        // The same 2 x 2 rectangle 51 times: the number of frames is over the limit although the
        // picture is tiny.
        std::string many = R"({"meta": {"image": "small.png"}, "frames": [)";
        for (int i = 0; i < 51; ++i)
            many += std::string(i ? ", " : "") + R"({"frame": {"x": 0, "y": 0, "w": 2, "h": 2}})";
        write_text("sheets/many.json", many + "]}");
    }
    // Makes the parent folder first, since many/ does not exist yet. Each pixel is index 1,
    // because index 0 is the transparent one.
    void frame(const std::string& name, int w, int h) const {
        std::filesystem::create_directories(path(name).parent_path());
        write_indexed_png(path(name), w, h, Bytes(static_cast<std::size_t>(w * h), 1),
                          test_palette());
    }
};

TEST_F(ActLimits, EachLimitIsRefusedWithItsMessage) {
    struct Case {
        const char* manifest;
        // Only a part of the error text is looked for. A message that ends in a newline also pins
        // the end of the line: the one for "speed" fails if a "did you mean" suggestion follows
        // the key.
        const char* message;
    };
    // Values are one step past a limit where that is possible: 31 ticks, 256 pixels, a step of 128
    // or -129. Zero is refused for ticks but not for repeat, whose range is 0..30. In the size
    // case no picture is too large by itself; the sum is: 3 x (71 + 20000) + (71 + 19890) = 80174
    // bytes.
    const Case cases[] = {
        {"palette = \"a.png\"\n", "no [[frame]]"},
        {"[[frame]]\nglob = \"many/*.png\"\n",
         "glob \"many/*.png\" matches 51 files: the act has more than 50 frames"},
        {"[[frame]]\nimage = \"a.png\"\n[[frame]]\nglob = \"many/*.png\"\n",
         "glob \"many/*.png\" matches 51 files, after the 1 frame before it: the act has more "
         "than 50 frames"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 31\n", "ticks 31 is above 30"},
        {"[[frame]]\nimage = \"a.png\"\nticks = -1\n", "ticks -1 is below 1"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 0\n",
         "ticks 0 is below 1, the fewest a frame can have"},
        {"[defaults]\nticks = 0\n[[frame]]\nimage = \"a.png\"\n", "ticks 0 is below 1"},
        {"[[frame]]\nimage = \"a.png\"\nrepeat = 31\n",
         "repeat 31 is outside 0..30, the repeat count byte of a frame"},
        {"[[frame]]\nimage = \"a.png\"\nrepeat = -1\n", "repeat -1 is outside 0..30"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 1\nrepeat = 0\n",
         "give only one of ticks, duration_ms and repeat"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 2.5\n", "ticks must be a whole number"},
        {"[[frame]]\nimage = \"a.png\"\nduration_ms = -5\n", "duration_ms must not be negative"},
        {"[[frame]]\nimage = \"wide.png\"\n", "256 pixels wide, more than 255"},
        {"[[frame]]\nimage = \"high.png\"\n", "256 pixels high, more than 255"},
        {"[[frame]]\nimage = \"big.png\"\n", "200 x 101 = 20200 pixels, more than 20000"},
        {"[[frame]]\nimage = \"claims.png\"\n",
         "claims.png: the image is 16384 pixels wide, more than 255"},
        {"[[frame]]\nglob = \"claims_*.png\"\n",
         "claims_idx.png: the image is 200 x 200 = 40000 pixels, more than 20000"},
        {"[[frame]]\nsheet = \"sheets/big_canvas.json\"\n",
         "big_canvas.json: frame \"f0\": the image is 16384 pixels wide, more than 255"},
        {"[[frame]]\nsheet = \"sheets/big_image.json\"\n",
         "claims.png: is 16384 x 16384 pixels; a sheet image is at most 16384 on a side and "
         "4096 x 4096 pixels in all"},
        {"[[frame]]\nsheet = \"sheets/many.json\"\n",
         "many.json: has 51 frames, more than the 50 an act can have"},
        {"[[frame]]\nimage = \"a.png\"\nstep = [128, 0]\n", "step dx 128 is outside -128..127"},
        {"[[frame]]\nimage = \"a.png\"\nstep = [0, -129]\n", "step dy -129 is outside -128..127"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 2\nsteps = [[0, 0], [0, 200]]\n",
         "steps pair 1 dy 200 is outside -128..127"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 2\nsteps = [[0, 0], [0, 0], [1, 0]]\n",
         "3 pairs, more than its 2 ticks"},
        {"[[frame]]\nimage = \"a.png\"\npairs = [[-200, 0]]\n",
         "pairs pair 0 dx -200 is outside -128..127"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 2\nmove = [300, 0]\n",
         "needs a step outside -128..127"},
        {"[[frame]]\nimage = \"a.png\"\nstep = [1]\n", "step must be a pair [dx, dy]"},
        {"[[frame]]\nimage = \"full.png\"\n[[frame]]\nimage = \"full.png\"\n[[frame]]\nimage = "
         "\"full.png\"\n"
         "[[frame]]\nimage = \"max_side.png\"\n",
         "act data would be 80174 bytes, more than 63999"},
        {"[[frame]]\nimage = \"a.png\"\nglob = \"*.png\"\n",
         "exactly one of image, glob and sheet"},
        {"[[frame]]\nticks = 2\n", "exactly one of image, glob and sheet"},
        {"[[frame]]\nimage = \"a.png\"\nstep = [1, 0]\nmove = [2, 0]\n",
         "only one of step, steps, move and pairs"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 2\nduration_ms = 100\n",
         "give only one of ticks, duration_ms and repeat"},
        {"[[frame]]\nimage = \"a.png\"\ntick = 2\n",
         "[[frame]] 1 (line 1): unknown key \"tick\"; did you mean \"ticks\"?"},
        {"[[frame]]\nimage = \"a.png\"\nticks = 2\nstpes = [[1, 0]]\n",
         "[[frame]] 1 (line 1): unknown key \"stpes\"; did you mean \"steps\"?"},
        {"[[frame]]\nimage = \"a.png\"\nspeed = 3\n", "unknown key \"speed\"\n"},
        {"frames = 3\n", "unknown key \"frames\" (a manifest has palette, [defaults] and "
                         "[[frame]]); did you mean \"frame\"?"},
        {"[defaults]\ndurtion_ms = 100\n[[frame]]\nimage = \"a.png\"\n",
         "\"durtion_ms\" cannot be a default (only ticks, duration_ms, repeat, step, steps, move "
         "and pairs); did you mean \"duration_ms\"?"},
        {"[defaults]\nimage = \"a.png\"\n[[frame]]\nimage = \"a.png\"\n",
         "\"image\" cannot be a default"},
        {"[[frame]]\nglob = \"nothing/*.png\"\n", "glob \"nothing/*.png\" matches no file"},
        {"[[frame]]\nimage = \"gone.png\"\n", "gone.png: no such file"},
        {"[[frame]]\nimage = \"rgb.png\"\n", "an RGB picture needs a palette"},
        {"[[frame]\nimage = \"a.png\"\n", "line 1"},
        // Non-ASCII text where whitespace may stand, or after a line-ending
        // backslash in a """ string, is read as plain text.
        {"[[frame]]\nimage = \"a.png\"\n\u00e9 = 1\n", "line 3"},
        {"[[frame]]\nimage = \"\"\"\\\n\u00a7.png\"\"\"\n", "\u00a7.png: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        // The manifest is replaced for each case but out.act is never removed: if one case wrote
        // it, the check at the end of the loop would fail for that case and for those after it.
        write_text("act.toml", c.manifest);
        const Result r = run_tool({"act-build", str("act.toml"), "-o", str("out.act")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One newline in the whole error text means one line, with no second message after the
        // first.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Searching backwards from position 0 can only match at the very start, so this tests a
        // prefix.
        EXPECT_EQ(r.err.rfind(str("act.toml") + ": ", 0), 0u)
            << "the line names the manifest: " << r.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.act")));
    }
}

TEST_F(ActLimits, TheLargestFramesAndActsAreAccepted) {
    // 50 frames, 30 ticks, a 255-wide image, the extreme deltas.
    std::string m = "[defaults]\nticks = 30\npairs = [";
    // Even entries are [127, -128] and odd ones [-128, 127], so both ends of the signed byte range
    // are used in both directions. As a default, the list applies to all 50 frames.
    for (int k = 0; k < 30; ++k)
        m += std::string(k ? ", " : "") + (k % 2 ? "[-128, 127]" : "[127, -128]");
    // The frames add up to exactly 50: max_side.png, 40 files from 100 to 139, and 9 from 140 to
    // 148. A change to a pattern changes the count checked below.
    m += "]\n[[frame]]\nimage = \"max_side.png\"\n[[frame]]\nglob = \"many/1[0-3]?.png\"\n"
         "[[frame]]\nglob = \"many/14[0-8].png\"\n";
    write_text("act.toml", m);
    const Result r = run_tool({"act-build", str("act.toml"), "-o", str("out.act")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes act = read_bytes(path("out.act"));
    // The last two header bytes hold the number of frames less one, low byte first: 50 frames are
    // stored as 49.
    EXPECT_EQ(act[126] | act[127] << 8, 49);
    // Frame 0 starts right after the 128-byte header with its repeat count, followed by its pairs,
    // dx before dy.
    EXPECT_EQ(act[128], 30);
    EXPECT_EQ(act[129], 127);
    // -128 as an unsigned byte.
    EXPECT_EQ(act[130], 0x80);

    // Three frames of the largest image and a small one: 60288 bytes of act data.
    write_text("full.toml", "[[frame]]\nimage = \"full.png\"\n[[frame]]\nimage = \"full.png\"\n"
                            "[[frame]]\nimage = \"full.png\"\n[[frame]]\nimage = \"a.png\"\n");
    const Result full = run_tool({"act-build", str("full.toml"), "-o", str("full.act")});
    ASSERT_EQ(full.status, 0) << full.err;
    // 3 x 20071 for the full frames and 71 + 2 x 2 = 75 for the small one make 60288.
    EXPECT_EQ(read_bytes(path("full.act")).size(), 128u + 60288u);
}

TEST_F(ActLimits, ExistingOutputIsRefusedWithoutForce) {
    write_text("act.toml", "[[frame]]\nimage = \"a.png\"\n");
    write_text("out.act", "old");
    Result r = run_tool({"act-build", str("act.toml"), "-o", str("out.act")});
    EXPECT_EQ(r.status, 1);
    // The whole text is compared. This line names the output file, where the refusals in the table
    // above name the manifest.
    EXPECT_EQ(r.err, str("out.act") + ": already exists; give --force to overwrite it\n");
    EXPECT_EQ(read_bytes(path("out.act")), (Bytes{'o', 'l', 'd'}));
    r = run_tool({"act-build", str("act.toml"), "-o", str("out.act"), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The header and one 2 x 2 frame, so the three old bytes were replaced and not added to.
    EXPECT_EQ(read_bytes(path("out.act")).size(), 128u + 75u);
}

} // namespace
} // namespace tooltest
