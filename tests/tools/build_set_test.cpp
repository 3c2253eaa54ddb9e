// build-set and new-set: a whole set on one palette, built the same every
// time, from the demo's own set or from pictures of any colours.
#include "manifest.h"
#include "set/build_set.h"
#include "set/set_palette.h"
#include "tool_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tooltest {
namespace {

namespace fs = std::filesystem;

const char* const kDataFiles[] = {"back.pcx", "z0.act", "z1.act", "z2.act",
                                  "z3.act",   "z4.act", "zz.act", "z5.act"};
const char* const kManifests[] = {"idle", "jump", "walk", "flykick", "punch", "opening", "ending"};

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
            const std::uint8_t k = png.pixels[i];
            if (index0_clear && k == 0)
                out.emplace_back();
            else
                out.emplace_back(png.palette.at(k));
        } else {
            const std::uint8_t* p = png.pixels.data() + 4 * i;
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
    Result build(const std::string& src = "src", const std::string& out = "out",
                 std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"build-set", str(src), str(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_tool(args);
    }
    // One act of a single frame `frame` (a PNG already written).
    void one_frame_act(const std::string& act, const std::string& frame, int ticks = 2) {
        write_text("src/" + act + ".toml",
                   "[[frame]]\nimage = \"" + frame + "\"\nticks = " + std::to_string(ticks) + "\n");
    }
    // The acts unpacked on the built palette, and the background decoded.
    Png unpacked_frame(const std::string& act_file, int frame) {
        const std::string dir = "unpacked-" + act_file;
        if (!fs::exists(path(dir))) {
            const Result r = run_tool({"act-unpack", str("out/" + act_file), "-o", str(dir),
                                       "--palette", str("out/back.pcx")});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%02d.png", frame);
        return read_png(path(dir + name));
    }
    Png decoded_background() {
        const Result r =
            run_tool({"pcx2png", str("out/back.pcx"), "-o", str("back-out.png"), "--force"});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_png(path("back-out.png"));
    }
};

fs::path built_data() {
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
    EXPECT_EQ(guard.palette, read_png(path("mine/back.png")).palette);

    const Result r = build("mine", "out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // nothing moved, nothing missing
    EXPECT_NE(r.out.find("every pixel exact"), std::string::npos) << r.out;
    for (const char* f : kDataFiles)
        EXPECT_EQ(read_bytes(path(std::string("out/") + f)), read_bytes(built_data() / f)) << f;
}

TEST_F(BuildSet, NewSetRefusesAFolderThatHoldsFilesUnlessForced) {
    write_text("mine/keep.txt", "mine");
    EXPECT_EQ(run_tool({"new-set", str("mine")}).status, 1);
    EXPECT_FALSE(fs::exists(path("mine/back.png")));
    EXPECT_EQ(run_tool({"new-set", str("mine"), "--force"}).status, 0);
    EXPECT_TRUE(fs::exists(path("mine/back.png")));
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
    Bytes indices(8 * 5);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i % 40);
    write_indexed_png(path("src/walk/1.png"), 8, 5, indices, own);
    write_text("src/walk.toml",
               "[[frame]]\nimage = \"walk/0.png\"\n[[frame]]\nimage = \"walk/1.png\"\n");

    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("every pixel exact"), std::string::npos) << r.out;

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
    for (std::size_t i = 0; i < back.size(); ++i)
        back[i] = static_cast<std::uint8_t>(100 + i % 50); // entries 100-149 only
    write_indexed_png(path("src/back.png"), 320, 200, back, palette);
    const Bytes frame = rgba_fill(16, 8, [](int x, int y) {
        return std::array<std::uint8_t, 4>{0, static_cast<std::uint8_t>(x * 16 + y), 9, 255};
    });
    fs::create_directories(path("src/idle"));
    write_rgba_png(path("src/idle/0.png"), 16, 8, frame); // 128 colours not in back.png
    one_frame_act("idle", "idle/0.png");

    const Result r = build();
    ASSERT_EQ(r.status, 0) << r.err;
    const Png out = decoded_background();
    EXPECT_EQ(out.pixels, back);
    EXPECT_EQ(colours_of(unpacked_frame("z0.act", 0), true),
              colours_of(read_png(path("src/idle/0.png")), true));
}

// 300 colours: reduced, the largest errors named, the same bytes every run.
TEST_F(BuildSet, ThreeHundredColoursAreReducedTheSameWayEveryTime) {
    const Bytes back = rgba_fill(320, 200, [](int x, int y) {
        const int k = (y / 10) * 16 + x / 20; // 20 x 16 = 320 cells, 300 of them distinct
        const int c = k % 300;
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(c % 10 * 25),
                                           static_cast<std::uint8_t>(c / 10 % 10 * 25),
                                           static_cast<std::uint8_t>(c / 100 * 80), 255};
    });
    write_rgba_png(path("src/back.png"), 320, 200, back);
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
    EXPECT_EQ(second.err, first.err);
    for (const char* f : kDataFiles)
        EXPECT_EQ(read_bytes(path(std::string("out1/") + f)),
                  read_bytes(path(std::string("out2/") + f)))
            << f;
}

TEST_F(BuildSet, AMissingActIsTheDemosOwnOnTheSetsPalette) {
    // A plain background of three colours and no act at all.
    write_rgba_png(
        path("src/back.png"), 320, 200, rgba_fill(320, 200, [](int x, int) {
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
    EXPECT_EQ(colours_of(unpacked_frame("z1.act", 3), true),
              colours_of(read_png(path("demo/jump/03-tuck.png")), true));
}

TEST_F(BuildSet, BadInputGetsTheToolsMessageAndWritesNothing) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    const std::string bad = "[[frame]]\nimage = \"jump/00-crouch.png\"\nspeed = 3\n";
    write_text("src/jump.toml", bad);
    const Result r = build();
    EXPECT_EQ(r.status, 1);
    // The very line act-build gives for the same manifest.
    const Result same = run_tool({"act-build", str("src/jump.toml"), "-o", str("z1.act")});
    EXPECT_EQ(r.err, same.err);
    EXPECT_EQ(r.err, str("src/jump.toml") + ": [[frame]] 1 (line 1): unknown key \"speed\"\n");
    EXPECT_FALSE(fs::exists(path("out")));

    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;
    };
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
    write_text("src/sheet.json", "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":1,\"h\":1}}],"
                                 " \"meta\": {\"image\": \"../outside.png\"}}");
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
        {"a sheet's image above it", "sheet = \"sheet.json\"",
         at + str("src/sheet.json") + ": meta.image ../outside.png: outside the set folder " +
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

// A glob stops at its bound while it walks: past 50 matches, or past the
// names it may look at, before the rest of the folders are read.
TEST_F(BuildSet, AGlobStopsAtItsBoundWhileWalking) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    fs::create_directories(path("src/many"));
    for (int i = 0; i < 51; ++i)
        fs::copy_file(path("src/jump/00-crouch.png"),
                      path("src/many/" + std::to_string(i) + ".png"));
    write_text("src/jump.toml", "[[frame]]\nglob = \"many/*.png\"\n");
    Result r = build();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, str("src/jump.toml") +
                         ": [[frame]] 1 (line 1): the act has more than 50 frames\n");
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
    EXPECT_NE(forced.err.find(str("src/jum.toml") + ": warning: not one of the set's acts"),
              std::string::npos)
        << forced.err;
    EXPECT_EQ(read_bytes(path("out/z1.act")), read_bytes(built_data() / "z1.act"));
}

// --palette pins the palette: colours it lacks go to their nearest, and the
// advice says how to keep them.
TEST_F(BuildSet, APinnedPaletteMapsToTheNearestAndSaysHowToKeepTheColours) {
    ASSERT_EQ(run_tool({"new-set", str("src")}).status, 0);
    const Bytes white = rgba_fill(4, 4, [](int, int) {
        return std::array<std::uint8_t, 4>{255, 255, 255, 255};
    });
    write_rgba_png(path("src/idle/00-guard.png"), 4, 4, white);
    write_indexed_png(path("grey.png"), 1, 1, Bytes{0},
                      {{0, 0, 0}, {100, 100, 100}, {200, 200, 190}});
    const Result r = build("src", "out", {"--palette", str("grey.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(str("src/idle.toml") + ": warning: [[frame]] 1 (line 6), frame 0 "
                                                "(idle/00-guard.png): 1 colour moved: #ffffff "
                                                "to index 2 (#c8c8be) by 101.4"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("or build without --palette"), std::string::npos);
    EXPECT_NE(r.out.find("on the palette of " + str("grey.png")), std::string::npos);
}

TEST(MedianCut, KeepsFewColoursAndFindsClusters) {
    using tools::Rgb;
    const std::vector<std::pair<Rgb, std::uint64_t>> few{{{1, 2, 3}, 5}, {{200, 0, 0}, 1}};
    const std::vector<Rgb> kept = tools::median_cut(few, 8);
    EXPECT_EQ(std::set<std::uint32_t>({0x010203, 0xc80000}), [&] {
        std::set<std::uint32_t> s;
        for (const Rgb& c : kept)
            s.insert(std::uint32_t{c.r} << 16 | c.g << 8 | c.b);
        return s;
    }());
    // Two tight clusters far apart, cut to two: one colour near each.
    std::vector<std::pair<Rgb, std::uint64_t>> two;
    for (std::uint8_t d = 0; d < 4; ++d) {
        two.push_back({{static_cast<std::uint8_t>(10 + d), 10, 10}, 3});
        two.push_back({{static_cast<std::uint8_t>(240 - d), 240, 240}, 3});
    }
    std::vector<Rgb> cut = tools::median_cut(two, 2);
    ASSERT_EQ(cut.size(), 2u);
    std::sort(cut.begin(), cut.end(), [](Rgb a, Rgb b) { return a.r < b.r; });
    EXPECT_EQ(cut[0], (Rgb{12, 10, 10}));
    EXPECT_EQ(cut[1], (Rgb{239, 240, 240}));
}

} // namespace
} // namespace tooltest
