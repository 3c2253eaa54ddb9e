// What the window keeps and where it saves, without a display: the window's
// state file, the pictures folder of user-dirs.dirs, F12's folder.
#include "window/screenshot.h"
#include "window/window.h"
#include "window/window_state.h"

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The fields are the home, the config home and the state home. With the last two unset, every path
// must be derived from /home/u, so the tests can compare with fixed strings.
const window::XdgEnvironment kEnv{fs::path("/home/u"), std::nullopt, std::nullopt};

TEST(WindowState, WrittenAndReadBack) {
    test::TempDir d;
    // Neither folder beneath the temporary one is made here, so the write has to create both. An
    // empty result from it means that nothing failed.
    const fs::path file = d.path() / "state" / "i3demo" / "window.toml";
    const window::WindowState s{640, 480, 12, -30, true};
    ASSERT_EQ(window::write_window_state(file, s), std::nullopt);
    EXPECT_EQ(window::read_window_state(file), s);
    const window::WindowState no_place{800, 600, std::nullopt, std::nullopt, false};
    // Written over the first state: an x of 12 or a y of -30 left behind in the file would make
    // the read differ from no_place.
    ASSERT_EQ(window::write_window_state(file, no_place), std::nullopt);
    EXPECT_EQ(window::read_window_state(file), no_place);
    EXPECT_EQ(window::window_state_path(kEnv), fs::path("/home/u/.local/state/i3demo/window.toml"));
    // A state home that is set takes the place of the whole /home/u/.local/state, so only
    // i3demo/window.toml is added to it.
    EXPECT_EQ(window::window_state_path({fs::path("/home/u"), std::nullopt, fs::path("/st")}),
              fs::path("/st/i3demo/window.toml"));
}

TEST(WindowState, WhatIsNotAStateIsNone) {
    // In order: no keys, no height, a width of zero, a width too large, a string for a number, and
    // broken TOML. One bad value refuses the whole text, even where the height is good.
    for (const char* text :
         {"", "width = 640\n", "width = 0\nheight = 10\n", "width = 99999\nheight = 10\n",
          "width = \"a\"\nheight = 10\n", "width = [\n"})
        EXPECT_EQ(window::parse_window_state(text), std::nullopt) << text;
    // A place far off every screen is dropped, the size kept.
    const auto s = window::parse_window_state("width = 400\nheight = 300\nx = 99999\ny = 1\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->x, std::nullopt);
    EXPECT_EQ(s->width, 400);
}

// A kept state that is no small regular file is none, and is had at once:
// a FIFO nobody writes does not hang the start, /dev/zero is not read.
TEST(WindowState, WhatIsNotASmallFileIsNoneAtOnce) {
    const test::TempDir d;
    const auto fifo = d.path() / "window.toml";
    // Mode 0600 lets the owner open the FIFO, so the empty result comes from the kind of file and
    // not from a refused permission.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(window::read_window_state(fifo), std::nullopt);
    EXPECT_EQ(window::read_window_state("/dev/zero"), std::nullopt);
    EXPECT_EQ(window::read_window_state(d.path()), std::nullopt);
    const auto big = d.path() / "big.toml";
    // The text is a valid state followed by a long TOML comment, so only its size of over 5000
    // bytes can refuse it. The temporary stream closes at the end of the statement, before the
    // read.
    std::ofstream(big) << "width = 400\nheight = 300\n" << std::string(5000, '#') << "\n";
    EXPECT_EQ(window::read_window_state(big), std::nullopt);
}

// What the module is asked to open: the options' look, and the last run's
// size, place and fullscreen unless a scale or fullscreen is given (on the
// command line or in the settings).
TEST(WindowState, TheLastRunsWindowUnlessTheOptionsSayOtherwise) {
    const window::WindowState placed{500, 420, 100, -20, true};
    const window::WindowState unplaced{800, 600, std::nullopt, std::nullopt, false};
    // The names in given say which options were set, apart from their values: the last row gives
    // --fullscreen as false, which beats the kept true. A given --scale drops the kept size and
    // place, leaving 0 x 0 and no position, but keeps fullscreen.
    const struct {
        const char* name;
        std::vector<std::string> given;
        bool fullscreen_option;
        std::optional<window::WindowState> last;
        int width, height, has_position, x, y, fullscreen;
    } cases[] = {
        {"none kept", {}, false, std::nullopt, 0, 0, 0, 0, 0, 0},
        {"none kept, --fullscreen", {"--fullscreen"}, true, std::nullopt, 0, 0, 0, 0, 0, 1},
        {"kept", {}, false, placed, 500, 420, 1, 100, -20, 1},
        {"kept without a place", {}, false, unplaced, 800, 600, 0, 0, 0, 0},
        {"--scale", {"--scale"}, false, placed, 0, 0, 0, 0, 0, 1},
        {"--fullscreen", {"--fullscreen"}, true, unplaced, 800, 600, 0, 0, 0, 1},
        {"fullscreen = false", {"--fullscreen"}, false, placed, 500, 420, 1, 100, -20, 0},
    };
    for (const auto& c : cases) {
        window::WindowOptions o;
        // Set in every row, yet it displaces the kept size only where given names --scale: the
        // "kept" row still expects 500 x 420.
        o.scale = 2;
        o.given = c.given;
        o.fullscreen = c.fullscreen_option;
        const i3_window_config k = window::window_config(o, c.last);
        EXPECT_EQ(k.size, sizeof k);
        EXPECT_EQ(k.scale, 2) << c.name;
        EXPECT_EQ(k.width, c.width) << c.name;
        EXPECT_EQ(k.height, c.height) << c.name;
        EXPECT_EQ(k.has_position, c.has_position) << c.name;
        EXPECT_EQ(k.x, c.x) << c.name;
        EXPECT_EQ(k.y, c.y) << c.name;
        EXPECT_EQ(k.fullscreen, c.fullscreen) << c.name;
    }
}

TEST(WindowState, TheLookGoesAsTheModulesValues) {
    // The flags integer and no_aspect are each set in a row where the other is not, so swapping
    // them would fail.
    const struct {
        window::Filter filter;
        window::Render render;
        bool integer, no_aspect;
        int want_filter, want_render;
    } cases[] = {
        {window::Filter::SharpBilinear, window::Render::Auto, false, false,
         I3_WINDOW_SHARP_BILINEAR, I3_WINDOW_RENDER_AUTO},
        {window::Filter::Nearest, window::Render::Gpu, true, false, I3_WINDOW_NEAREST,
         I3_WINDOW_RENDER_GPU},
        {window::Filter::SharpBilinear, window::Render::Processor, false, true,
         I3_WINDOW_SHARP_BILINEAR, I3_WINDOW_RENDER_PROCESSOR},
    };
    for (const auto& c : cases) {
        window::WindowOptions o;
        o.filter = c.filter;
        o.render = c.render;
        o.integer = c.integer;
        o.no_aspect = c.no_aspect;
        const i3_window_config k = window::window_config(o, std::nullopt);
        EXPECT_EQ(k.filter, c.want_filter);
        EXPECT_EQ(k.render, c.want_render);
        EXPECT_EQ(k.integer, c.integer ? 1 : 0);
        EXPECT_EQ(k.no_aspect, c.no_aspect ? 1 : 0);
    }
}

TEST(Screenshots, ThePicturesFolderOfUserDirs) {
    // Other keys, comments and leading spaces are passed over. An empty text, the bare home, a
    // relative path and a missing closing quote all fall back to Pictures in the home.
    const struct {
        const char* user_dirs;
        const char* folder;
    } cases[] = {
        {"", "/home/u/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"# x\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u/Pictures"},
        {"XDG_PICTURES_DIR=\"relative\"\n", "/home/u/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", "/home/u/Pictures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window::pictures_dir(c.user_dirs, kEnv), fs::path(c.folder)) << c.user_dirs;
    // Without a home there is nothing to fall back on, so the answer is none.
    EXPECT_EQ(window::pictures_dir("", {}), std::nullopt);
}

TEST(Screenshots, F12sFolder) {
    test::TempDir d;
    std::ofstream(d.path() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    // One folder serves as home and config home: user-dirs.dirs is found directly in it, and
    // $HOME/Shots resolves beneath it.
    const window::XdgEnvironment env{d.path(), d.path(), std::nullopt};
    EXPECT_EQ(window::screenshot_dir(std::nullopt, env), d.path() / "Shots" / "i3demo");
    // A folder asked for is used as it is, with no i3demo added and user-dirs.dirs not followed.
    EXPECT_EQ(window::screenshot_dir(fs::path("/x"), env), fs::path("/x"));
    // With neither a folder nor a home, the current directory is what remains.
    EXPECT_EQ(window::screenshot_dir(std::nullopt, {}), fs::path("."));
    EXPECT_EQ(window::display_path(d.path() / "Shots" / "a.png", env), "~/Shots/a.png");
    EXPECT_EQ(window::display_path("/elsewhere/a.png", env), "/elsewhere/a.png");
}

} // namespace
