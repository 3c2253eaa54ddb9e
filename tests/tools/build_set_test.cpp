// build-set and new-set: a whole set on one palette, built the same every
// time, from the demo's own set or from pictures of any colours.
#include "manifest.h"
#include "set/build_set.h"
#include "set/set_palette.h"
#include "tool_fixture.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// Drives the tool's new-set and build-set commands through the fixture's run_tool and checks exit
// status, messages and files written. A test typically puts pictures and manifests under src,
// calls build() to turn them into out, then compares results either byte for byte or by colour.
// Colour comparison goes through unpacked_frame() or decoded_background(), which have the tool
// decode the built files, and colours_of(), which drops palette indices so that differently
// ordered palettes can match. Both helpers read from out, so a test must build there before
// calling them. The last test calls tools::median_cut directly, without files.
const char* const kDataFiles[] = {"back.pcx", "z0.act", "z1.act", "z2.act",
                                  "z3.act",   "z4.act", "zz.act", "z5.act"};
// The order matters: one test pairs kManifests[a] with tools::kSetActs[a], so the two lists must
// stay in step. Walk, at position 2, is the act read back from z2.act.
const char* const kManifests[] = {"idle", "jump", "walk", "flykick", "punch", "opening", "ending"};

// Calls f row by row from the top left and appends its four bytes as red, green, blue, alpha, so
// the result holds w * h * 4 bytes.
Bytes rgba_fill(int w, int h, const std::function<std::array<std::uint8_t, 4>(int, int)>& f) {
    Bytes out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = f(x, y);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

// The colour of every pixel of a PNG as read (RGB, or nothing where the
// pixel is transparent: index 0 with `index0_clear`, or alpha 0).
std::vector<std::optional<Rgb>> colours_of(const Png& png, bool index0_clear) {
    std::vector<std::optional<Rgb>> out;
    const std::size_t n =
        static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
    for (std::size_t i = 0; i < n; ++i) {
        if (png.indexed) {
            // One byte per pixel here, against four in the RGBA branch. at() throws on an index
            // past the end of the palette, so a broken picture fails the test instead of reading
            // stray memory.
            const std::uint8_t k = png.pixels[i];
            if (index0_clear && k == 0)
                out.emplace_back();
            else
                out.emplace_back(png.palette.at(k));
        } else {
            const std::uint8_t* p = png.pixels.data() + 4 * i;
            // Alpha counts only when the caller asks for transparency, and then only 0 is clear; 1
            // to 255 all compare as solid colour. Backgrounds pass false, so each of their pixels
            // is compared.
            if (index0_clear && p[3] == 0)
                out.emplace_back();
            else
                out.emplace_back(Rgb{p[0], p[1], p[2]});
        }
    }
    return out;
}

class BuildSet : public ToolTest {
  protected:
    // Hands the result back unchecked, because some tests expect the build to fail. Extra options
    // go after the two folders.
    Result build(const std::string& src = "src", const std::string& out = "out",
                 std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"build-set", str(src), str(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(args);
    }
    // One act of a single frame `frame` (a PNG already written).
    void one_frame_act(const std::string& act, const std::string& frame, int ticks = 2) {
        // The image path is written relative to src, where the manifest itself lies: "idle/0.png"
        // names src/idle/0.png.
        write_text("src/" + act + ".toml",
                   "[[frame]]\nimage = \"" + frame + "\"\nticks = " + std::to_string(ticks) + "\n");
    }
    // The acts unpacked on the built palette, and the background decoded.
    Png unpacked_frame(const std::string& act_file, int frame) {
        const std::string dir = "unpacked-" + act_file;
        // Each act is unpacked once per test and later calls reuse the folder. A test that
        // rebuilds out after the first call would therefore still be shown the old frames.
        if (!fs::exists(path(dir))) {
            const Result r = run_tool({"act-unpack", str("out/" + act_file), "-o", str(dir),
                                       "--palette", str("out/back.pcx")});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        char name[32];
        // Frame numbers count from 0 and are padded to two digits, so frame 3 of z1.act is read
        // from unpacked-z1.act/frame_03.png.
        std::snprintf(name, sizeof name, "/frame_%02d.png", frame);
        return read_png(path(dir + name));
    }
    Png decoded_background() {
        // The --force lets a test call this more than once, as the PNG is written anew under the
        // same name each time.
        const Result r =
            run_tool({"pcx2png", str("out/back.pcx"), "-o", str("back-out.png"), "--force"});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_png(path("back-out.png"));
    }
};

fs::path built_data() {
    // The reference files lie in the data folder beside the program folder. Without I3_BIN_DIR the
    // path is relative, so the tests must then be started from the folder that holds build.
    const char* bin = std::getenv("I3_BIN_DIR");
    return fs::path(bin ? bin : "build/bin") / ".." / "data";
}

TEST_F(BuildSet, NewSetThenBuildSetIsTheDemosOwnDataByteForByte) {
    const Result made = run_tool({"new-set", str("mine")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("build-set"), std::string::npos) << made.out;
    // Pictures indexed on the demo's palette, which stay editable as they are.
    for (const char* m : kManifests)
        EXPECT_TRUE(fs::exists(path(std::string("mine/") + m + ".toml"))) << m;
    const Png guard = read_png(path("mine/idle/00-guard.png"));
    EXPECT_TRUE(guard.indexed);
    // Frame and background must carry the same palette, entry for entry, not merely similar
    // colours.
    EXPECT_EQ(guard.palette, read_png(path("mine/back.png")).palette);

    const Result r = build("mine", "out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // nothing moved, nothing missing
    EXPECT_NE(r.out.find("every pixel exact"), std::string::npos) << r.out;
    // Comparing bytes also covers palette order, run coding and headers, which a comparison of
    // colours would let through.
    for (const char* f : kDataFiles)
        EXPECT_EQ(read_bytes(path(std::string("out/") + f)), read_bytes(built_data() / f)) << f;
}

TEST_F(BuildSet, NewSetRefusesAFolderThatHoldsFilesUnlessForced) {
    write_text("mine/keep.txt", "mine");
    EXPECT_EQ(run_tool({"new-set", str("mine")}).status, 1);
    // The refusal has to come before the first file is written; a half-made set in the folder
    // would fail here.
    EXPECT_FALSE(fs::exists(path("mine/back.png")));
    EXPECT_EQ(run_tool({"new-set", str("mine"), "--force"}).status, 0);
    EXPECT_TRUE(fs::exists(path("mine/back.png")));
    // Forcing writes over the set's own files but does not empty the folder, so a file that is not
    // part of the set survives.
    EXPECT_TRUE(fs::exists(path("mine/keep.txt")));
}

// A background of 12 colours and frames of 166 others, none of them in
// back.png: 178 in all, so every pixel keeps its colour.
TEST_F(BuildSet, ColoursAbsentFromTheBackgroundAreKeptExactlyUpTo256InAll) {
    const Bytes back = rgba_fill(320, 200, [](int x, int y) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(20 * ((x / 40 + y / 50) % 12)),
                                           90, 200, 255};
    });
    write_rgba_png(path("src/back.png"), 320, 200, back);
    // Seven acts, each of one RGBA frame of its own colours (transparent
    // border), and the walk also an indexed frame on a palette of its own.
    for (std::size_t a = 0; a < 7; ++a) {
        // Each act shows 18 colours: two reds by the nine greens of rows 1 to 9. For a = 2 the
        // reds are 67 and 68 and the greens run from 14 to 102. Steps of 30 in red keep the acts
        // apart, and blue 17 keeps them all off the background's 200.
        const Bytes frame = rgba_fill(20, 10, [a](int x, int y) {
            const bool clear = x == 0 || y == 0;
            return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(7 + a * 30 + (x % 2)),
                                               static_cast<std::uint8_t>(3 + 11 * y), 17,
                                               static_cast<std::uint8_t>(clear ? 0 : 255)};
        });
        const std::string name = std::string(kManifests[a]) + "/0.png";
        fs::create_directories(path("src/" + std::string(kManifests[a])));
        write_rgba_png(path("src/" + name), 20, 10, frame);
        one_frame_act(kManifests[a], name);
    }
    std::vector<Rgb> own;
    for (int i = 0; i < 40; ++i)
        own.push_back({static_cast<std::uint8_t>(250 - i), 250, static_cast<std::uint8_t>(i)});
    // The 40 pixels use each index from 0 to 39 once. Index 0 is included, and colours_of() takes
    // it as transparent in both pictures, so that pixel must come back clear rather than coloured.
    Bytes indices(8 * 5);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i % 40);
    write_indexed_png(path("src/walk/1.png"), 8, 5, indices, own);
    // Replaces the one-frame manifest that the loop wrote for the walk. Neither frame gives ticks,
    // so this also needs the key to be optional.
    write_text("src/walk.toml",
               "[[frame]]\nimage = \"walk/0.png\"\n[[frame]]\nimage = \"walk/1.png\"\n");

    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("every pixel exact"), std::string::npos) << r.out;

    // Here false is passed because entry 0 of a background is an ordinary colour; with true, its
    // pixels could be taken for clear ones.
    EXPECT_EQ(colours_of(decoded_background(), false),
              colours_of(read_png(path("src/back.png")), false));
    for (std::size_t a = 0; a < 7; ++a) {
        const std::string act = tools::kSetActs[a].act_file;
        EXPECT_EQ(colours_of(unpacked_frame(act, 0), true),
                  colours_of(read_png(path("src/" + std::string(kManifests[a]) + "/0.png")), true))
            << act;
    }
    EXPECT_EQ(colours_of(unpacked_frame("z2.act", 1), true),
              colours_of(read_png(path("src/walk/1.png")), true));
}

// An indexed background whose palette has room: its indices stay, and the
// frames' new colours take the entries it does not use.
TEST_F(BuildSet, AnIndexedBackgroundKeepsItsIndices) {
    std::vector<Rgb> palette(256);
    for (std::size_t i = 0; i < 256; ++i)
        palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
    Bytes back(64000);
    // Fifty entries are in use and 206 are free, which leaves room for the frame's 128 colours
    // without moving any background pixel.
    for (std::size_t i = 0; i < back.size(); ++i)
        back[i] = static_cast<std::uint8_t>(100 + i % 50); // entries 100-149 only
    write_indexed_png(path("src/back.png"), 320, 200, back, palette);
    const Bytes frame = rgba_fill(16, 8, [](int x, int y) {
        // With y below 8, x * 16 + y differs for each pixel and reaches 247 at most, so nothing
        // wraps. Blue 9 keeps the colours apart from the palette's pure reds.
        return std::array<std::uint8_t, 4>{0, static_cast<std::uint8_t>(x * 16 + y), 9, 255};
    });
    fs::create_directories(path("src/idle"));
    write_rgba_png(path("src/idle/0.png"), 16, 8, frame); // 128 colours not in back.png
    one_frame_act("idle", "idle/0.png");

    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    const Png out = decoded_background();
    // Compares the indices themselves. A build that renumbered the palette would still show the
    // right colours but would fail here.
    EXPECT_EQ(out.pixels, back);
    EXPECT_EQ(colours_of(unpacked_frame("z0.act", 0), true),
              colours_of(read_png(path("src/idle/0.png")), true));
}

// An indexed frame whose transparent entry (tRNS) is not index 0: that
// entry is what is not drawn, and index 0 is a colour like any other.
TEST_F(BuildSet, AnIndexedFramesTransparentEntryIsItsTRNSs) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    const std::vector<Rgb> own{{10, 10, 10}, {200, 50, 50}, {0, 255, 0}, {50, 50, 200}};
    // A border of entry 2 (the transparent one), an outline of entry 0, a
    // body of entries 1 and 3.
    Bytes key(6 * 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            key[static_cast<std::size_t>(y * 6 + x)] =
                x == 0 || x == 5 || y == 0 || y == 4   ? 2
                : x == 1 || x == 4 || y == 1 || y == 3 ? 0
                                                       : static_cast<std::uint8_t>(1 + 2 * (x % 2));
    write_indexed_png(path("src/punch/key.png"), 6, 5, key, own, Bytes{255, 255, 0});
    write_text("src/punch.toml", "[[frame]]\nimage = \"punch/key.png\"\nticks = 2\n");

    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("every pixel exact"), std::string::npos) << r.out;
    std::vector<std::optional<Rgb>> want;
    for (const std::uint8_t k : key)
        want.push_back(k == 2 ? std::nullopt : std::optional<Rgb>(own[k]));
    EXPECT_EQ(colours_of(unpacked_frame("z4.act", 0), true), want);

    // act-build keeps an indexed frame's indices, so it cannot honour the
    // entry: it says so rather than draw the border and drop the outline.
    const Result act = run_tool({"act-build", str("src/punch.toml"), "-o", str("z4.act")});
    EXPECT_EQ(act.status, 1);
    EXPECT_NE(act.err.find("frame 0 (punch/key.png): entry 2 is the transparent one (tRNS), but "
                           "act-build keeps an indexed picture's indices"),
              std::string::npos)
        << act.err;
    EXPECT_FALSE(fs::exists(path("z4.act")));
}

// Partly transparent pixels are drawn opaque: one line for the act, from
// build-set and from act-build alike, however many frames hold them.
TEST_F(BuildSet, PartlyTransparentPixelsAreOneLineForTheAct) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    std::string manifest;
    for (int f = 0; f < 3; ++f) {
        const Bytes soft = rgba_fill(4, 4, [](int x, int y) {
            return std::array<std::uint8_t, 4>{
                243, 89, 69, static_cast<std::uint8_t>(y == 0 && x < 2 ? 128 : 255)};
        });
        const std::string name = "punch/soft" + std::to_string(f) + ".png";
        write_rgba_png(path("src/" + name), 4, 4, soft);
        manifest += "[[frame]]\nimage = \"" + name + "\"\n";
    }
    write_text("src/punch.toml", manifest);
    const std::string line = str("src/punch.toml") +
                             ": warning: 6 partly transparent pixels, in 3 of its 3 frames, are "
                             "drawn opaque (only alpha 0 is transparent)\n";
    const Result set = build();
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, line);
    const Result act = run_tool({"act-build", str("src/punch.toml"), "-o", str("z4.act"),
                                 "--palette", str("src/back.png")});
    ASSERT_EQ(act.status, 0) << act.err;
    EXPECT_EQ(act.err, line);
}

// A folder named with a trailing slash is the same folder, for every
// command that writes one, and messages name it without the slash.
TEST_F(BuildSet, ATrailingSlashNamesTheSameFolder) {
    const Result made = run_tool({"new-set", str("mine") + "/"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, str("mine") +
                            ": the demo's own set, back.png and the seven acts' "
                            "manifests with 55 frames; change them, then run game15 "
                            "build-set " +
                            str("mine") + " OUT\n");
    const Result built = build("mine/", "data/");
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(built.out, str("data") + ": back.pcx and the seven acts, one palette for 214 "
                                       "colours, every pixel exact\n");
    for (const bool again : {false, true}) {
        std::vector<std::string> args{"act-unpack", str("data/z1.act"), "-o", str("jump") + "/"};
        if (again) args.push_back("--force");
        const Result unpacked = run_tool(args);
        EXPECT_EQ(unpacked.status, 0) << unpacked.err;
        EXPECT_TRUE(fs::exists(path("jump/manifest.toml")));
    }
}

// A write that fails part-way (here the last file, past the largest file
// the process may write) leaves the set that was there, with --force too,
// and nothing beside it.
TEST_F(BuildSet, AFailedWriteLeavesTheOldSetAsItWas) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    ASSERT_EQ(build().status, 0);
    std::map<std::string, Bytes> old;
    for (const char* f : kDataFiles)
        old[f] = read_bytes(path(std::string("out/") + f));
    // Another background: back.pcx and the acts' palette change.
    write_rgba_png(
        path("src/back.png"), 320, 200, rgba_fill(320, 200, [](int, int y) {
            return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(y % 5 * 50), 20, 90, 255};
        }));
    // z5.act, written last, is the one file of more than 60000 bytes.
    ASSERT_GT(old["z5.act"].size(), 60000u);
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    small.rlim_cur = 60000;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result r = build("src", "out", {"--force"});
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, str("out/z5.act") + ": cannot be written: File too large, so nothing in " +
                         str("out") + " was changed\n");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path("out")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(std::begin(kDataFiles), std::end(kDataFiles)));
    for (const char* f : kDataFiles)
        EXPECT_EQ(read_bytes(path(std::string("out/") + f)), old[f]) << f;
    // And the same build, with room, replaces them all, with nothing left
    // beside them.
    ASSERT_EQ(build("src", "out", {"--force"}).status, 0);
    EXPECT_NE(read_bytes(path("out/back.pcx")), old["back.pcx"]);
    names.clear();
    for (const auto& e : fs::directory_iterator(path("out")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>(std::begin(kDataFiles), std::end(kDataFiles)));
}

// 300 colours: reduced, the largest errors named, the same bytes every run.
TEST_F(BuildSet, ThreeHundredColoursAreReducedTheSameWayEveryTime) {
    const Bytes back = rgba_fill(320, 200, [](int x, int y) {
        const int k = (y / 10) * 16 + x / 20; // 20 x 16 = 320 cells, 300 of them distinct
        // The digits of c become the three channels, so distinct numbers give distinct colours: c
        // = 237 gives red 7 * 25 = 175, green 3 * 25 = 75 and blue 2 * 80 = 160.
        const int c = k % 300;
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(c % 10 * 25),
                                           static_cast<std::uint8_t>(c / 10 % 10 * 25),
                                           static_cast<std::uint8_t>(c / 100 * 80), 255};
    });
    write_rgba_png(path("src/back.png"), 320, 200, back);
    // Adds 100 more colours. Their red of 255 is above the background's highest, 225, so none is
    // shared and the set holds 400 in all.
    const Bytes frame = rgba_fill(10, 10, [](int x, int y) {
        return std::array<std::uint8_t, 4>{255, static_cast<std::uint8_t>(x * 25),
                                           static_cast<std::uint8_t>(y * 25), 255};
    });
    fs::create_directories(path("src/idle"));
    write_rgba_png(path("src/idle/0.png"), 10, 10, frame);
    one_frame_act("idle", "idle/0.png");

    const Result first = build("src", "out1");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("colours, more than one palette holds"), std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("reduced to 255 by median cut; the largest error is "),
              std::string::npos);
    // The background's line lists the colours that moved, the furthest first.
    EXPECT_NE(first.err.find(str("src/back.png") + ": warning: "), std::string::npos);
    EXPECT_NE(first.err.find("colours moved: #"), std::string::npos);
    EXPECT_NE(first.out.find("reduced by median cut"), std::string::npos) << first.out;

    const Result second = build("src", "out2");
    ASSERT_EQ(second.status, 0);
    // The two runs write to different folders, so equal messages also mean that no warning may
    // mention the output folder.
    EXPECT_EQ(second.err, first.err);
    for (const char* f : kDataFiles)
        EXPECT_EQ(read_bytes(path(std::string("out1/") + f)),
                  read_bytes(path(std::string("out2/") + f)))
            << f;
}

// A new background alone moves a few of the demo's colours in every one of
// its frames: one line says which, for all the acts' frames together,
// rather than a line a frame; then the background's line and the advice.
TEST_F(BuildSet, ColourAdviceIsOneLinePerPicture) {
    write_rgba_png(path("src/back.png"), 320, 200, rgba_fill(320, 200, [](int x, int y) {
                       return std::array<std::uint8_t, 4>{
                           static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                           static_cast<std::uint8_t>((x + y) * 3), 255};
                   }));
    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream text(r.err);
    for (std::string line; std::getline(text, line);)
        if (line.find(": warning: no ") == std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.err;
    EXPECT_EQ(lines[0].rfind(str("src/back.png") + ": warning: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(str("src") + ": warning: the acts' frames: in ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" of their 55 frames (idle, jump, walk, flykick, punch, opening and "
                            "ending, the demo's own), "),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("or give --palette FILE with the colours to use"), std::string::npos);
}

TEST_F(BuildSet, AMissingActIsTheDemosOwnOnTheSetsPalette) {
    // A plain background of three colours and no act at all.
    write_rgba_png(
        path("src/back.png"), 320, 200, rgba_fill(320, 200, [](int x, int) {
            // Red is 0, 60 or 120, so nearly the whole palette is left for the demo's acts and
            // each can keep its exact colours.
            return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x % 3 * 60), 10, 10, 255};
        }));
    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(str("src") + ": warning: no jump.toml: z1.act (act 1, keypad 7: the "
                                      "jump) is the demo's own, on the set's palette\n"),
              std::string::npos)
        << r.err;
    for (const char* m : kManifests)
        EXPECT_NE(r.err.find(std::string("no ") + m + ".toml: "), std::string::npos) << m;
    EXPECT_NE(r.out.find("every pixel exact"), std::string::npos) << r.out;

    // The demo's jump, in the demo's own colours.
    ASSERT_EQ(run_tool({"new-set", str("demo")}).status, 0);
    // The two frames may number their colours differently, one being on the set's palette and the
    // other on the demo's, so they are compared by colour.
    EXPECT_EQ(colours_of(unpacked_frame("z1.act", 3), true),
              colours_of(read_png(path("demo/jump/03-tuck.png")), true));
}

TEST_F(BuildSet, BadInputGetsTheToolsMessageAndWritesNothing) {
    // Starts from a complete, valid set, so that the one thing spoilt in each step is the only
    // possible cause of the failure.
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    const std::string bad = "[[frame]]\nimage = \"jump/00-crouch.png\"\nspeed = 3\n";
    write_text("src/jump.toml", bad);
    const Result r = build();
    EXPECT_EQ(r.status, 1);
    // The very line act-build gives for the same manifest.
    const Result same = run_tool({"act-build", str("src/jump.toml"), "-o", str("z1.act")});
    EXPECT_EQ(r.err, same.err);
    EXPECT_EQ(r.err, str("src/jump.toml") + ": [[frame]] 1 (line 1): unknown key \"speed\"\n");
    // All input must be checked before the output folder is even created.
    EXPECT_FALSE(fs::exists(path("out")));

    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
    // The cases run in order, each on the folder left by the one before. In the first, jump.toml
    // still has its unknown key, so the clash of two manifests must be found before their contents
    // are judged. The second removes z1.toml and mends jump.toml, leaving only the background
    // wrong.
    const Case cases[] = {
        {"two manifests for one act", [&] { write_text("src/z1.toml", bad); },
         str("src") + ": " + str("src/jump.toml") + " and " + str("src/z1.toml") +
             " both describe z1.act; keep one\n"},
        {"a background of another size",
         [&] {
             fs::remove(path("src/z1.toml"));
             write_text("src/jump.toml", "[[frame]]\nimage = \"jump/00-crouch.png\"\n");
             write_rgba_png(path("src/back.png"), 32, 20, Bytes(32 * 20 * 4, 255));
         },
         str("src/back.png") + ": is 32 x 20; a background picture is 320 x 200\n"},
    };
    for (const Case& c : cases) {
        c.make();
        const Result e = build();
        EXPECT_EQ(e.status, 1) << c.name;
        EXPECT_EQ(e.err, c.message) << c.name;
        EXPECT_FALSE(fs::exists(path("out"))) << c.name;
    }
    EXPECT_EQ(build("nowhere").err, str("nowhere") + ": no such folder\n");
}

// A set's files are the files of its folder: a frame, a glob or a sheet
// that names a file outside it (an absolute path, one above it, a link
// out) is refused in one line naming the file and why, as the page, which
// has no other files, refuses it; nothing is written.
TEST_F(BuildSet, FilesOutsideTheSetFolderAreRefused) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    fs::copy_file(path("src/jump/00-crouch.png"), path("outside.png"));
    fs::create_symlink(path("outside.png"), path("src/jump/link.png"));
    write_text("outside.json", "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":1,\"h\":1}}],"
                               " \"meta\": {\"image\": \"outside.png\"}}");
    // In a folder of its own: a stray .json beside the manifests is warned of.
    fs::create_directories(path("src/sheets"));
    write_text("src/sheets/sheet.json",
               "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":1,\"h\":1}}],"
               " \"meta\": {\"image\": \"../../outside.png\"}}");
    const std::string keep = "; keep the set's files in its folder " + str("src") + "\n";
    const std::string at = str("src/jump.toml") + ": [[frame]] 1 (line 1): ";
    struct Case {
        const char* what;
        std::string entry;
        std::string says;
    };
    const Case cases[] = {
        {"above it", "image = \"../outside.png\"",
         at + "../outside.png: above the set folder (..)" + keep},
        {"an absolute path", "image = \"" + str("outside.png") + "\"",
         at + str("outside.png") + ": an absolute path, outside the set folder" + keep},
        {"a link out", "image = \"jump/link.png\"",
         at + "jump/link.png: leads outside the set folder (by a link)" + keep},
        {"a sheet above it", "sheet = \"../outside.json\"",
         at + "../outside.json: above the set folder (..)" + keep},
        {"a sheet's image above it", "sheet = \"sheets/sheet.json\"",
         at + str("src/sheets/sheet.json") + ": meta.image ../../outside.png: outside the set folder " +
             str("src") + "; keep the set's files in its folder\n"},
        {"a glob above it", "glob = \"../*.png\"",
         at + "glob \"../*.png\" goes above the set folder (..)\n"},
        {"a glob from the root", "glob = \"/*/*.png\"",
         at + "glob \"/*/*.png\" is an absolute path, outside the set folder " + str("src") +
             "\n"},
        {"a glob matching a link out", "glob = \"jump/l*.png\"",
         at + str("src") + "/jump/link.png: leads outside the set folder " + str("src") +
             " (by a link); keep the set's files in its folder\n"},
    };
    for (const Case& c : cases) {
        write_text("src/jump.toml", "[[frame]]\n" + c.entry + "\n");
        const Result r = build();
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.says) << c.what;
        EXPECT_FALSE(fs::exists(path("out"))) << c.what;
    }
    // act-build, of one manifest, still takes files beside its folder.
    write_text("src/jump.toml", "[[frame]]\nimage = \"../outside.png\"\n");
    EXPECT_EQ(run_tool({"act-build", str("src/jump.toml"), "-o", str("z1.act")}).status, 0);
}

// A glob stops at its bound while it walks: past the names it may look at,
// before the rest of the folders are read; past 50 matches it is refused,
// saying how many, before a picture is read.
TEST_F(BuildSet, AGlobStopsAtItsBoundWhileWalking) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    fs::create_directories(path("src/many"));
    for (int i = 0; i < 51; ++i)
        fs::copy_file(path("src/jump/00-crouch.png"),
                      path("src/many/" + std::to_string(i) + ".png"));
    write_text("src/jump.toml", "[[frame]]\nglob = \"many/*.png\"\n");
    Result r = build();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, str("src/jump.toml") + ": [[frame]] 1 (line 1): glob \"many/*.png\" matches 51 "
                                            "files: the act has more than 50 frames\n");
    // 70000 names in folders the pattern walks through: refused at the
    // bound, with nothing read past it.
    fs::create_directories(path("src/wide"));
    for (int i = 0; i < 70000; ++i)
        std::ofstream(path("src/wide/" + std::to_string(i) + ".x"));
    write_text("src/jump.toml", "[[frame]]\nglob = \"wide/*/*.png\"\n");
    r = build();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, str("src/jump.toml") + ": [[frame]] 1 (line 1): glob \"wide/*/*.png\" looks "
                                            "at more than 65536 names; give a narrower pattern\n");
}

// One sheet named by every entry of several acts is read and decoded once
// a build: the second manifest's frames come from the build's cache, even
// with the files gone.
TEST_F(BuildSet, ASheetNamedByManyEntriesIsReadOnce) {
    write_indexed_png(path("src/sheet.png"), 64, 64, Bytes(64 * 64, 1), test_palette());
    write_text("src/s.json", "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":8,\"h\":8}}],"
                             " \"meta\": {\"image\": \"sheet.png\"}}");
    std::string entries;
    for (int i = 0; i < 50; ++i)
        entries += "[[frame]]\nsheet = \"s.json\"\n";
    write_text("src/idle.toml", entries);
    write_text("src/jump.toml", entries);
    std::ostringstream err;
    tools::PictureCache cache;
    const auto read = [&](const std::string& name) {
        const Bytes text = read_bytes(path("src/" + name));
        return tools::manifest_frames(str("src/" + name), text, err, {}, &cache);
    };
    EXPECT_EQ(read("idle.toml").size(), 50u);
    fs::remove(path("src/sheet.png"));
    fs::remove(path("src/s.json"));
    const std::vector<tools::ManifestFrame> again = read("jump.toml");
    ASSERT_EQ(again.size(), 50u);
    EXPECT_EQ(again[49].image.pixels, Bytes(64, 1));
}

// What a build decodes is bounded in all: two sheets of 4096 x 4096 are
// taken, a third is refused from its header, before it is decoded.
TEST_F(BuildSet, TheBuildsPicturesAreBoundedTogether) {
    const Bytes big(4096u * 4096u, 1);
    write_indexed_png(path("src/a.png"), 4096, 4096, big, test_palette());
    write_indexed_png(path("src/b.png"), 4096, 4096, big, test_palette());
    write("src/c.png", png_claiming(4096, 4096, true));
    const char* acts[] = {"idle", "jump", "walk"};
    const char* images[] = {"a.png", "b.png", "c.png"};
    for (int i = 0; i < 3; ++i) {
        const std::string json = std::string("src/") + images[i] + ".json";
        write_text(json, "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":8,\"h\":8}}],"
                         " \"meta\": {\"image\": \"" + std::string(images[i]) + "\"}}");
        write_text(std::string("src/") + acts[i] + ".toml",
                   std::string("[[frame]]\nsheet = \"") + images[i] + ".json\"\n");
    }
    const Result r = build();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.find(str("src/walk.toml"))),
              str("src/walk.toml") + ": [[frame]] 1 (line 1): " + str("src/c.png") +
                  ": brings the pictures the build decodes past 33554432 pixels in all (two "
                  "sheets of 4096 x 4096); use fewer or smaller sheets\n");
    EXPECT_FALSE(fs::exists(path("out")));
}

TEST_F(BuildSet, KeepsExistingOutputsUnlessForcedAndNamesStrayManifests) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    write_text("src/jum.toml", "[[frame]]\nimage = \"jump/00-crouch.png\"\n");
    write_text("out/z1.act", "mine");
    const Result kept = build();
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("already exists; give --force"), std::string::npos) << kept.err;
    EXPECT_EQ(read_bytes(path("out/z1.act")), Bytes({'m', 'i', 'n', 'e'}));
    const Result forced = build("src", "out", {"--force"});
    EXPECT_EQ(forced.status, 0);
    // Every act has its manifest: the stray one is named, with the act it
    // is nearest to.
    EXPECT_NE(forced.err.find(str("src/jum.toml") + ": warning: not one of the set's acts, idle, "
                                                    "jump, walk, flykick, punch, opening, "
                                                    "ending (or z0 ... z5, zz) (did you mean "
                                                    "jump.toml?), so nothing is built from it"),
              std::string::npos)
        << forced.err;
    EXPECT_EQ(read_bytes(path("out/z1.act")), read_bytes(built_data() / "z1.act"));
}

// A new act of another frame count and width: ten frames of 76 x 80 fit
// the act's 63999 bytes (71 + 76 x 80 a frame), and play; ten of 80 x 80
// do not, and the message says what a frame takes.
TEST_F(BuildSet, ANewActOfTenWiderFramesBuildsAndPlaysWhereTenOf80x80DoNot) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    for (const int w : {76, 80}) {
        std::string manifest;
        for (int f = 0; f < 10; ++f) {
            const Bytes robot = rgba_fill(w, 80, [f](int x, int y) {
                const bool body = x >= 12 + f && x < 60 && y >= 4;
                return std::array<std::uint8_t, 4>{150, 160, static_cast<std::uint8_t>(170 + f),
                                                   static_cast<std::uint8_t>(body ? 255 : 0)};
            });
            const std::string name =
                "robot/" + std::to_string(w) + "-" + std::to_string(f) + ".png";
            write_rgba_png(path("src/" + name), w, 80, robot);
            manifest += "[[frame]]\nimage = \"" + name + "\"\n" +
                        (f == 1   ? "pairs = [[-12, 0]]\n"
                         : f == 9 ? "pairs = [[12, 0]]\n"
                                  : "");
        }
        write_text("src/punch.toml", manifest);
        const Result r = build("src", "out" + std::to_string(w));
        if (w == 80) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, str("src/punch.toml") +
                                 ": the act data would be 64710 bytes, more than 63999 (each "
                                 "frame takes 71 + width x height); use smaller images or fewer "
                                 "frames\n");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const Result info = run_tool({"act-info", str("out76/z4.act")});
        EXPECT_EQ(info.status, 0) << info.out;
        EXPECT_NE(info.out.find("61510 bytes of act data"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("10 frames"), std::string::npos) << info.out;
        const Result played =
            run_tool({"act-preview", str("out76/z4.act"), "--background", str("out76/back.pcx"),
                      "--at", "246,60", "-o", str("punch.gif")});
        EXPECT_EQ(played.status, 0) << played.err;
    }
}

// A manifest misspelt where an act has none would leave the demo's own act
// in its place unseen: refused, with the name it was meant to have. A
// name near no missing act is only a warning.
TEST_F(BuildSet, AMisspeltManifestNameIsRefusedWithTheNameItWasMeantToHave) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    fs::rename(path("src/jump.toml"), path("src/jum.toml"));
    const Result r = build();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, str("src/jum.toml") + ": not one of the set's acts; did you mean jump.toml? "
                                           "Without it, z1.act would be the demo's own\n");
    EXPECT_FALSE(fs::exists(path("out")));
    fs::rename(path("src/jum.toml"), path("src/z11.json"));
    EXPECT_EQ(build().err, str("src/z11.json") + ": not one of the set's acts; did you mean "
                                                 "z1.json? Without it, z1.act would be the demo's "
                                                 "own\n");
    fs::remove(path("src/z11.json"));
    write_text("src/notes.toml", "# not an act\n");
    const Result stray = build();
    EXPECT_EQ(stray.status, 0) << stray.err;
    EXPECT_NE(stray.err.find(str("src/notes.toml") + ": warning: not one of the set's acts"),
              std::string::npos)
        << stray.err;
}

// --palette pins the palette: colours it lacks go to their nearest, and the
// advice says how to keep them.
TEST_F(BuildSet, APinnedPaletteMapsToTheNearestAndSaysHowToKeepTheColours) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    const Bytes white = rgba_fill(4, 4, [](int, int) {
        return std::array<std::uint8_t, 4>{255, 255, 255, 255};
    });
    write_rgba_png(path("src/idle/00-guard.png"), 4, 4, white);
    // The demo's own palette, which holds every colour but the white.
    const Result r = build("src", "out", {"--palette", str("src/back.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // One line for the frames, whichever of them the colour is in, and the
    // advice, naming where the largest error is.
    EXPECT_EQ(r.err, str("src") +
                         ": warning: the acts' frames: in 1 of their 55 frames (idle), 1 colour "
                         "moved: #ffffff to index 6 (#fffbeb) by 20.4\n" +
                         str("src") + ": warning: 1 colour of the set is not in " +
                         str("src/back.png") +
                         " and moved to its nearest; the largest error is 20.4, in " +
                         str("src/idle.toml") +
                         ", [[frame]] 1 (line 6), frame 0 (idle/00-guard.png). Add them to " +
                         str("src/back.png") +
                         ", or build without --palette to have one palette made for the "
                         "whole set\n");
    EXPECT_NE(r.out.find("on the palette of " + str("src/back.png")), std::string::npos);
}

TEST(MedianCut, KeepsFewColoursAndFindsClusters) {
    using tools::Rgb;
    const std::vector<std::pair<Rgb, std::uint64_t>> few{{{1, 2, 3}, 5}, {{200, 0, 0}, 1}};
    const std::vector<Rgb> kept = tools::median_cut(few, 8);
    // Two colours are under the limit of 8 and must come back unchanged. Each is packed as
    // 0xRRGGBB into a set, so the order returned does not matter.
    EXPECT_EQ(std::set<std::uint32_t>({0x010203, 0xc80000}), [&] {
        std::set<std::uint32_t> s;
        for (const Rgb& c : kept)
            s.insert(std::uint32_t{c.r} << 16 | c.g << 8 | c.b);
        return s;
    }());
    // Two tight clusters far apart, cut to two: one colour near each.
    std::vector<std::pair<Rgb, std::uint64_t>> two;
    // The reds are 10 to 13 in one cluster and 237 to 240 in the other, all with the same count of
    // 3. They are pushed alternately, so the input is not already grouped.
    for (std::uint8_t d = 0; d < 4; ++d) {
        two.push_back({{static_cast<std::uint8_t>(10 + d), 10, 10}, 3});
        two.push_back({{static_cast<std::uint8_t>(240 - d), 240, 240}, 3});
    }
    std::vector<Rgb> cut = tools::median_cut(two, 2);
    ASSERT_EQ(cut.size(), 2u);
    // Sorted by red because the order of the result is not part of what is tested.
    std::sort(cut.begin(), cut.end(), [](Rgb a, Rgb b) { return a.r < b.r; });
    // The reds of the clusters average 11.5 and 238.5; the values expected are 12 and 239, the
    // half rounded up.
    EXPECT_EQ(cut[0], (Rgb{12, 10, 10}));
    EXPECT_EQ(cut[1], (Rgb{239, 240, 240}));
}

} // namespace
} // namespace tooltest
