// i3demo in a real window on a private X server, played as a person would:
// keys through the X server, screenshots of the window, closing it.
#include "e2e/trace.h"
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"
#include "window/display_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using test::Image;
using test::ProcessResult;

// ------------------------------------------------ what the screen should hold

// The test data's palette (entry i = (i, 255 - i, 2i) in 8 bits), as the
// program loads it into the DAC (6 bits) and a VGA shows it (8 bits again).
std::uint32_t colour(int index) {
    auto shown = [](int v8) {
        const int v = (v8 & 0xFF) >> 2;
        return static_cast<std::uint32_t>(v * 4 + v / 16);
    };
    return shown(index) << 16 | shown(255 - index) << 8 | shown(2 * index);
}

std::uint32_t background(int x, int y) {
    return colour((x + y) % 160);
}

// The colour of act a's frame f in the test data.
int frame_colour(int act, int frame) {
    return 16 * act + frame + 1;
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 6 || d < -6) return false;
    }
    return true;
}

// The picture's place in a window of w x h: as large as fits, 4:3 (or
// 16:10 with square pixels), centred.
struct Place {
    double x, y, w, h;
};

Place place_in(int w, int h, bool aspect) {
    const double ratio = aspect ? 4.0 / 3.0 : 320.0 / 200.0;
    if (w <= h * ratio) return {0, (h - w / ratio) / 2, double(w), w / ratio};
    return {(w - h * ratio) / 2, 0, h * ratio, double(h)};
}

// An image's pixels, for one of 320 x 200.
std::vector<std::uint32_t> pixels(const Image& img) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h));
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            p[static_cast<std::size_t>(y * img.w + x)] = img.at(x, y);
    return p;
}

// The window's picture read back at the centre of each VGA pixel.
std::vector<std::uint32_t> sample(const Image& img, bool aspect = true) {
    const Place p = place_in(img.w, img.h, aspect);
    std::vector<std::uint32_t> out(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int sx = static_cast<int>(p.x + (x + 0.5) * p.w / 320);
            const int sy = static_cast<int>(p.y + (y + 0.5) * p.h / 200);
            out[y * 320 + x] = img.at(sx, sy);
        }
    return out;
}

// Where the picture differs from the background: the sprite.
struct Sprite {
    int x = -1, y = -1, w = 0, h = 0;
    std::uint32_t colour = 0;
    bool one_colour = true;
    int others = 0; // differing pixels outside a 4 x 4 square
};

std::optional<Sprite> find_sprite(const std::vector<std::uint32_t>& picture) {
    int x0 = 320, y0 = 200, x1 = -1, y1 = -1;
    std::vector<std::pair<int, int>> differ;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (!near(picture[y * 320 + x], background(x, y))) {
                differ.emplace_back(x, y);
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                y1 = std::max(y1, y);
            }
    if (differ.empty()) return std::nullopt;
    Sprite s{x0,   y0, x1 - x0 + 1, y1 - y0 + 1, picture[differ[0].second * 320 + differ[0].first],
             true, 0};
    for (auto [x, y] : differ) {
        if (!near(picture[y * 320 + x], s.colour)) s.one_colour = false;
        if (x >= x0 + 4 || y >= y0 + 4) ++s.others;
    }
    return s;
}

// The sprite is exactly the test data's 4 x 4 square in one of these
// frames' colours, and everything else is the background.
bool is_square_of(const std::optional<Sprite>& s, std::initializer_list<int> colours) {
    if (!s || s->w != 4 || s->h != 4 || !s->one_colour || s->others) return false;
    for (int c : colours)
        if (near(s->colour, colour(c))) return true;
    return false;
}

// Whether the child `pid` ends within `timeout`; it is left to be waited
// for (by run_process).
bool exits_within(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// ------------------------------------------------------------- the fixture

class WindowTest : public test::DisplayTest {
  protected:
    // Runs `i3demo --window --dir DATA extra...`; once its window is there,
    // `play` gets it. A run that outlives `timeout` is killed.
    ProcessResult run(std::vector<std::string> extra,
                      const std::function<void(unsigned long)>& play,
                      std::chrono::seconds timeout = 60s) {
        std::vector<std::string> argv{test::bin_path("i3demo").string(), "--window", "--dir",
                                      dir_.path().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return test::run_process(argv, "", timeout, [&](int pid) {
            pid_ = pid;
            const auto window = x_->find_window("i3demo", 20s);
            if (!window) {
                ADD_FAILURE() << "no window appeared";
            } else {
                x_->focus(*window);
                play(*window);
            }
            if (HasFailure()) ::kill(pid, SIGKILL);
        });
    }

    // Screenshots until `ok` holds for one (or the time is up: a bound no
    // load on a working machine reaches).
    std::optional<Image> wait_for(unsigned long window, const std::function<bool(const Image&)>& ok,
                                  std::chrono::seconds timeout = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto img = x_->screenshot(window); img && ok(*img)) return img;
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // Waits for the idle act showing, with the sprite at `(x, y)` or, when
    // `moved_from` is given, anywhere else.
    std::optional<Sprite> wait_idle(unsigned long window,
                                    std::optional<int> moved_from = std::nullopt) {
        std::optional<Sprite> seen;
        wait_for(window, [&](const Image& img) {
            seen = find_sprite(sample(img));
            return is_square_of(seen, {frame_colour(0, 0), frame_colour(0, 1)}) &&
                   (!moved_from || seen->x != *moved_from);
        });
        return is_square_of(seen, {frame_colour(0, 0), frame_colour(0, 1)}) ? seen : std::nullopt;
    }

    // The window's title once it is not `was` any more (or the time is up).
    std::string title_after(unsigned long window, const std::string& was) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::string title;
        while ((title = x_->title(window)) == was && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        return title;
    }

    // The ending's last wait, as the user meets it: once the title says it
    // waits for a key, a key ends the program.
    void end_with_a_key(unsigned long window) {
        EXPECT_EQ(title_after(window, "i3demo"), "i3demo - press a key");
        x_->press("space");
        EXPECT_TRUE(exits_within(pid_, 60s)) << "still running a minute after the last key";
    }

    // The trace of a headless run of the key script `keys`.
    std::string headless_trace(const std::filesystem::path& keys) {
        const auto trace = out_.path() / "headless.txt";
        const ProcessResult r = test::run_process(
            {test::bin_path("i3demo").string(), "--headless", "--dir", dir_.path().string(),
             "--keys", keys.string(), "--trace", trace.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return test::read_file(trace);
    }

    int pid_ = 0; // of the running i3demo
};

// The last act-0 frame before the first frame of `act`.
std::optional<test::TraceFrame> idle_before(const test::Trace& t, int act, std::size_t from = 0) {
    std::optional<test::TraceFrame> idle;
    for (std::size_t i = from; i < t.frames.size(); ++i) {
        if (t.frames[i].act == act) return idle;
        if (t.frames[i].act == 0) idle = t.frames[i];
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ tests

// The whole demo by hand: the opening ends, the idle act shows over the
// background where the trace says; keypad 4 walks the sprite left; Escape
// plays the ending; a key after it ends the program with status 0. The keys
// it saved replay headless to the same trace.
TEST_F(WindowTest, PlaysTheDemoFromTheKeyboard) {
    const auto trace_path = out_.path() / "trace.txt", keys_path = out_.path() / "keys.txt";
    std::optional<Sprite> first, second;
    std::optional<Image> idle_shot;
    const ProcessResult r = run(
        {"--trace", trace_path.string(), "--save-keys", keys_path.string()}, [&](unsigned long w) {
            first = wait_idle(w);
            ASSERT_TRUE(first) << "the idle act never showed";
            idle_shot = x_->screenshot(w);
            EXPECT_EQ(idle_shot->w, 960); // the default window: 3 x 320 x 240
            EXPECT_EQ(idle_shot->h, 720);

            x_->press("KP_Left"); // keypad 4, Num Lock off
            second = wait_idle(w, first->x);
            ASSERT_TRUE(second) << "the sprite did not come back to idle elsewhere";

            x_->press("Escape");
            const int last = frame_colour(6, 8);
            ASSERT_TRUE(wait_for(w, [&](const Image& img) {
                return is_square_of(find_sprite(sample(img)), {last});
            })) << "the ending's last frame never showed";
            end_with_a_key(w);
        });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "       OK!  XMS ! \n");
    EXPECT_EQ(r.err, "");

    const test::Trace t = test::parse_trace(test::read_file(trace_path));
    EXPECT_TRUE(std::regex_match(t.end, std::regex("end tick=[0-9]+ status=0"))) << t.end;
    const auto before_walk = idle_before(t, 2);
    ASSERT_TRUE(before_walk);
    EXPECT_EQ(first->x, before_walk->ax);
    EXPECT_EQ(first->y, before_walk->ay);
    const auto walk =
        std::find_if(t.frames.begin(), t.frames.end(), [](auto& f) { return f.act == 2; });
    const auto before_end = idle_before(t, 6, static_cast<std::size_t>(walk - t.frames.begin()));
    ASSERT_TRUE(before_end);
    EXPECT_EQ(second->x, before_end->ax);
    EXPECT_EQ(second->y, before_end->ay);
    EXPECT_LT(second->x, first->x) << "keypad 4 walks left";

    // The picture itself, pixel by pixel: the background, and the sprite.
    const auto picture = sample(*idle_shot);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool sprite =
                x >= first->x && x < first->x + 4 && y >= first->y && y < first->y + 4;
            const std::uint32_t seen = picture[y * 320 + x];
            if (sprite ? !(near(seen, colour(1)) || near(seen, colour(2)))
                       : !near(seen, background(x, y)))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    // The session, replayed headless from the saved keys, is the same run.
    EXPECT_EQ(headless_trace(keys_path), test::read_file(trace_path));
    const std::string keys = test::read_file(keys_path);
    EXPECT_NE(keys.find(" down kp4\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find(" down esc\n"), std::string::npos) << keys;
}

// A key script in a window: its keys come in real time, at their ticks, so
// the run is the same as headless, frame for frame, and ends by itself.
TEST_F(WindowTest, AKeyScriptPlaysInRealTimeAsHeadless) {
    const auto keys = out_.path() / "keys.txt", live = out_.path() / "live.txt";
    std::ofstream(keys) << "5 down kp4\n7 up kp4\n20 down esc\n22 up esc\n45 tap space\n";
    const ProcessResult r =
        run({"--keys", keys.string(), "--trace", live.string()}, [](unsigned long) {});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = test::read_file(live);
    EXPECT_EQ(trace, headless_trace(keys));
    EXPECT_NE(trace.find(" act=2 "), std::string::npos);
    EXPECT_NE(trace.find(" act=6 "), std::string::npos);
}

// The host suspended for two seconds in the middle of a session, a key
// held: the demo goes on from the frame it showed, at its own pace (the
// ticks it missed are dropped, not played in a burst), and the keys it
// saved replay headless to the same frames.
TEST_F(WindowTest, ASessionSuspendedForTwoSecondsReplaysExactly) {
    const auto trace_path = out_.path() / "trace.txt", keys_path = out_.path() / "keys.txt";
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = run(
        {"--trace", trace_path.string(), "--save-keys", keys_path.string()}, [&](unsigned long w) {
            const auto first = wait_idle(w);
            ASSERT_TRUE(first) << "the idle act never showed";
            x_->key_down("KP_Left");
            std::this_thread::sleep_for(100ms);
            test::stall_process(pid_, 2s);
            x_->key_up("KP_Left");
            ASSERT_TRUE(wait_idle(w, first->x)) << "the walk never ended after the stall";
            x_->press("Escape");
            ASSERT_TRUE(wait_for(w, [&](const Image& img) {
                return is_square_of(find_sprite(sample(img)), {frame_colour(6, 8)});
            })) << "the ending's last frame never showed";
            end_with_a_key(w);
        });
    const auto wall = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string live = test::read_file(trace_path);
    EXPECT_EQ(headless_trace(keys_path), live);
    EXPECT_NE(live.find(" act=2 "), std::string::npos) << "the walk never played";
    // The two seconds were dropped: the run's ticks fit in the wall time
    // less the stall (a burst would have delivered them all).
    const test::Trace t = test::parse_trace(live);
    ASSERT_FALSE(t.frames.empty());
    const auto ticks_time = std::chrono::duration<double>(
        static_cast<double>(t.frames.back().tick) * 65536 / 1193182);
    EXPECT_LT(ticks_time, wall - 1500ms) << "the ticks of the stall were played";
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
    const auto trace_path = out_.path() / "trace.txt";
    const ProcessResult r = run({"--trace", trace_path.string()}, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    const test::Trace t = test::parse_trace(test::read_file(trace_path));
    EXPECT_TRUE(std::regex_match(t.end, std::regex("end tick=[0-9]+ closed"))) << t.end;
    EXPECT_FALSE(t.frames.empty());
}

TEST_F(WindowTest, SigtermEndsTheRunAsHeadless) {
    const auto trace_path = out_.path() / "trace.txt";
    const ProcessResult r = run({"--trace", trace_path.string()}, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        ::kill(pid_, SIGTERM);
    });
    EXPECT_EQ(r.status, 143) << r.err;
    const test::Trace t = test::parse_trace(test::read_file(trace_path));
    EXPECT_TRUE(std::regex_match(t.end, std::regex("end tick=[0-9]+ signal=SIGTERM"))) << t.end;
}

// A window of another shape keeps the picture's shape, centred between
// black borders.
TEST_F(WindowTest, AResizedWindowKeepsThePictureShape) {
    run({}, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        x_->resize(w, 1100, 480); // (it stays on the 1280 x 1024 screen where it is)
        const auto img = wait_for(w, [](const Image& i) { return i.w == 1100 && i.h == 480; });
        ASSERT_TRUE(img);
        std::this_thread::sleep_for(300ms);
        const auto shot = x_->screenshot(w);
        ASSERT_TRUE(shot);
        // The picture: 480 * 4 / 3 = 640 wide, from x = 230 to 869.
        int border = 0;
        for (int y = 0; y < 480; y += 7)
            for (int x : {0, 100, 229, 870, 1000, 1099})
                border += shot->at(x, y) != 0;
        EXPECT_EQ(border, 0) << "the borders are black";
        EXPECT_TRUE(
            is_square_of(find_sprite(sample(*shot)), {frame_colour(0, 0), frame_colour(0, 1)}));
        ASSERT_TRUE(x_->close(w));
    });
}

struct LookCase {
    std::vector<std::string> args;
    int w, h;
    bool aspect;
    const char* render_driver = nullptr; // SDL_RENDER_DRIVER

    friend void PrintTo(const LookCase& c, std::ostream* os) {
        *os << "i3demo";
        for (const std::string& a : c.args)
            *os << " " << a;
        if (c.render_driver) *os << " (SDL_RENDER_DRIVER=" << c.render_driver << ")";
    }
};

class WindowLookTest : public WindowTest, public ::testing::WithParamInterface<LookCase> {};

// The options that change the look give the window size they say, and the
// picture is still the background with the sprite on it.
TEST_P(WindowLookTest, ShowsThePictureAsAsked) {
    const LookCase& c = GetParam();
    if (c.render_driver) ::setenv("SDL_RENDER_DRIVER", c.render_driver, 1);
    run(c.args, [&](unsigned long w) {
        std::optional<Sprite> s;
        const auto img = wait_for(w, [&](const Image& i) {
            s = find_sprite(sample(i, c.aspect));
            return is_square_of(s, {frame_colour(0, 0), frame_colour(0, 1)});
        });
        ASSERT_TRUE(img) << "no idle sprite on the background";
        EXPECT_EQ(img->w, c.w);
        EXPECT_EQ(img->h, c.h);
        ASSERT_TRUE(x_->close(w));
    });
    ::unsetenv("SDL_RENDER_DRIVER");
}

INSTANTIATE_TEST_SUITE_P(
    Options, WindowLookTest,
    ::testing::Values(LookCase{{"--scale", "2"}, 640, 480, true},
                      LookCase{{"--no-aspect"}, 960, 600, false},
                      LookCase{{"--filter", "nearest"}, 960, 720, true},
                      LookCase{{"--integer", "--no-aspect", "--scale", "1"}, 320, 200, false},
                      // The renderer's own scaling, as on a GPU: here
                      // OpenGL on Mesa's software rasterizer, and SDL's
                      // software renderer.
                      LookCase{{}, 960, 720, true, "opengl"},
                      LookCase{{"--no-aspect", "--scale", "2"}, 640, 400, false, "opengl"},
                      LookCase{{"--filter", "nearest"}, 960, 720, true, "opengl"},
                      LookCase{{}, 960, 720, true, "software"}));

class WindowShownOnceTest : public WindowTest, public ::testing::WithParamInterface<const char*> {};

// The window is shown once, as it stays: a renderer that needs a window of
// its own kind (OpenGL) has it before anything is shown, so no first window
// comes and goes.
TEST_P(WindowShownOnceTest, OneWindowIsShown) {
    if (GetParam()) ::setenv("SDL_RENDER_DRIVER", GetParam(), 1);
    test::MapWatch maps(x_->display());
    ASSERT_TRUE(maps.ok());
    std::optional<unsigned long> window;
    run({}, [&](unsigned long w) {
        window = w;
        ASSERT_TRUE(wait_idle(w));
        ASSERT_TRUE(x_->close(w));
    });
    ::unsetenv("SDL_RENDER_DRIVER");
    ASSERT_TRUE(window);
    EXPECT_EQ(maps.mapped(), std::vector<unsigned long>{*window});
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowShownOnceTest,
                         ::testing::Values(nullptr, "opengl", "software"), [](const auto& info) {
                             return std::string(info.param ? info.param : "chosen");
                         });

// F12 and Alt+Enter are the window's own: the program never sees them (the
// saved keys hold Alt but neither F12 nor Enter). F12 writes the screen as
// a PNG into the pictures folder that user-dirs.dirs names, says so in the
// title for two seconds and names it on standard error.
TEST_F(WindowTest, HotkeysNeverReachTheProgram) {
    const auto keys_path = out_.path() / "keys.txt";
    std::filesystem::create_directories(home_.path() / ".config");
    std::ofstream(home_.path() / ".config" / "user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Shots\"\n";
    std::string title_after, title_later;
    const ProcessResult r = run({"--save-keys", keys_path.string()}, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        x_->press("F12");
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while ((title_after = x_->title(w)) == "i3demo" &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // Two seconds on, the title is the name again.
        std::this_thread::sleep_for(2500ms);
        title_later = x_->title(w);
        x_->key_down("Alt_L");
        x_->press("Return");
        x_->press("Return");
        x_->key_up("Alt_L");
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string keys = test::read_file(keys_path);
    EXPECT_NE(keys.find(" down lalt\n"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("f12"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("enter"), std::string::npos) << keys;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        r.err, m, std::regex("i3demo: saved ~/Shots/i3demo/(i3demo-[0-9]{8}-[0-9]{6}\\.png)\n")))
        << r.err;
    EXPECT_EQ(title_after, "i3demo - saved ~/Shots/i3demo/" + m[1].str());
    EXPECT_EQ(title_later, "i3demo");
    const auto folder = home_.path() / "Shots" / "i3demo";
    const auto png = folder / m[1].str();
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    const ProcessResult ppm =
        test::run_process({*test::find_program("convert"), png.string(), "-depth", "8", "ppm:-"});
    const auto img = test::parse_ppm(ppm.out);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->w, 320);
    ASSERT_EQ(img->h, 200);
    EXPECT_TRUE(is_square_of(find_sprite(pixels(*img)), {frame_colour(0, 0), frame_colour(0, 1)}));
}

// F12 where nothing can be written: the title says why, and the run goes on.
TEST_F(WindowTest, AScreenshotThatCannotBeSavedSaysWhyInTheTitle) {
    // A folder that cannot be made: beneath a file (root writes any folder,
    // so a read-only one shows nothing there).
    std::ofstream(out_.path() / "file") << "x";
    std::filesystem::path folder = out_.path() / "file" / "shots";
    if (::geteuid() != 0) {
        folder = out_.path() / "read-only";
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    }
    std::string title;
    const ProcessResult r = run({"--screenshot-dir", folder.string()}, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        x_->press("F12");
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while ((title = x_->title(w)) == "i3demo" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(title.rfind("i3demo - screenshot not saved: ", 0), 0u) << title;
    EXPECT_NE(r.err.find("i3demo: " + title.substr(9) + "\n"), std::string::npos) << r.err;
}

// The window is the desktop entry's: its icon and its class.
TEST_F(WindowTest, CarriesTheIconAndTheDesktopEntrysClass) {
    std::string icon, wm_class;
    const ProcessResult r = run({}, [&](unsigned long w) {
        icon = x_->property(w, "_NET_WM_ICON");
        wm_class = x_->property(w, "WM_CLASS");
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);
    const std::string entry = test::read_file(std::filesystem::path(I3_SOURCE_DIR) / "packaging" /
                                              "io.github.i3demo.i3demo.desktop");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(entry, m, std::regex("\nStartupWMClass=([^\n]+)\n"))) << entry;
    EXPECT_NE(wm_class.find("\"" + m[1].str() + "\""), std::string::npos) << wm_class;
}

// The settings file gives the first size, the command line wins over it,
// and a bad one is one line naming its line and key, the run going on.
TEST_F(WindowTest, TheSettingsFileGivesTheSizeAndTheCommandLineWins) {
    const auto settings = home_.path() / ".config" / "i3demo" / "i3demo.toml";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "# mine\nscale = 2\n";
    const struct {
        std::vector<std::string> args;
        std::pair<int, int> size;
    } cases[] = {{{}, {640, 480}}, {{"--scale", "3"}, {960, 720}}, {{"--no-config"}, {960, 720}}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(home_.path() / ".local"); // no remembered window
        std::optional<std::pair<int, int>> size;
        const ProcessResult r = run(c.args, [&](unsigned long w) {
            size = x_->size(w);
            ASSERT_TRUE(x_->close(w));
        });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(size, c.size) << (c.args.empty() ? "" : c.args[0]);
    }
    std::ofstream(settings) << "scale = 2\nfilter = \"soft\"\n";
    std::filesystem::remove_all(home_.path() / ".local");
    std::optional<std::pair<int, int>> size;
    const ProcessResult bad = run({}, [&](unsigned long w) {
        size = x_->size(w);
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(bad.status, 0) << bad.err;
    EXPECT_EQ(bad.err, "i3demo: " + settings.string() +
                           ":2: filter: expected 'sharp' or 'nearest', got 'soft'; the default "
                           "is used\n");
    EXPECT_EQ(size, std::pair(640, 480));
}

// A window closed at a size opens at that size the next time, unless the
// command line gives one.
TEST_F(WindowTest, ReopensAtTheSizeItWasClosedAt) {
    const ProcessResult first = run({}, [&](unsigned long w) {
        x_->resize(w, 500, 420);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (x_->size(w) != std::pair(500, 420) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(300ms); // the window hears of it
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(first.status, 0) << first.err;
    std::optional<std::pair<int, int>> again, asked;
    run({}, [&](unsigned long w) {
        again = x_->size(w);
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(again, std::pair(500, 420));
    run({"--scale", "1"}, [&](unsigned long w) {
        asked = x_->size(w);
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(asked, std::pair(320, 240));
    // Never smaller than 320 x 240: what the window manager is told.
    std::string hints;
    run({}, [&](unsigned long w) {
        hints = x_->property(w, "WM_NORMAL_HINTS");
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_NE(hints.find("minimum size: 320 by 240"), std::string::npos) << hints;
}

// While the program waits for the last key, the title says so.
TEST_F(WindowTest, TheTitleSaysPressAKeyWhileTheEndingWaits) {
    const auto keys = out_.path() / "keys.txt";
    std::ofstream(keys) << "3 tap esc\n";
    std::string title;
    const ProcessResult r = run({"--keys", keys.string()}, [&](unsigned long w) {
        title = title_after(w, "i3demo");
        x_->press("space");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(title, "i3demo - press a key");
}

// Only a key going down is a hotkey. Enter pressed before Alt is the
// program's, and goes up there although Alt is held when it is released;
// Enter pressed with Alt held toggles fullscreen and reaches the program
// neither going down nor going up, whichever is released first.
TEST_F(WindowTest, AKeyDownBeforeAHotkeyGoesUpInTheProgram) {
    const auto keys_path = out_.path() / "keys.txt";
    const ProcessResult r = run({"--save-keys", keys_path.string()}, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        // The hotkey first: its Enter, released without Alt, would let go of
        // an Enter stuck down in the program.
        x_->key_down("Alt_L");
        x_->key_down("Return");
        x_->key_up("Alt_L");
        x_->key_up("Return");
        x_->key_down("Return");
        x_->key_down("Alt_L");
        x_->key_up("Return");
        x_->key_up("Alt_L");
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(x_->close(w));
    });
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string keys = test::read_file(keys_path);
    std::vector<std::string> enter, alt;
    const std::regex event("[0-9]+ (down|up) (enter|lalt)\n");
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), event);
         it != std::sregex_iterator(); ++it)
        ((*it)[2] == "enter" ? enter : alt).push_back((*it)[1]);
    EXPECT_EQ(enter, (std::vector<std::string>{"down", "up"})) << keys;
    EXPECT_EQ(alt, (std::vector<std::string>{"down", "up", "down", "up"})) << keys;
}

// The key map, in a window: a host key plays its PC key, which the
// program sees (the act it starts) and the saved keys name; a replay of
// them is the same run.
struct MapCase {
    const char* name;
    std::vector<std::string> args;
    const char* keysym; // pressed in the window
    const char* saved;  // the key the saved keys name
    int act;            // the act it starts, or -1 for none

    friend void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }
};

class WindowMapTest : public WindowTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(WindowMapTest, AHostKeyPlaysItsPcKey) {
    const MapCase& c = GetParam();
    const auto trace_path = out_.path() / "trace.txt", keys_path = out_.path() / "keys.txt";
    std::vector<std::string> args{"--trace", trace_path.string(), "--save-keys",
                                  keys_path.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = run(args, [&](unsigned long w) {
        ASSERT_TRUE(wait_idle(w));
        x_->press(c.keysym);
        std::this_thread::sleep_for(700ms); // the act plays out
        ASSERT_TRUE(x_->close(w));
    });
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string keys = test::read_file(keys_path);
    EXPECT_TRUE(std::regex_search(keys, std::regex(std::string("\\n[0-9]+ down ") + c.saved +
                                                   "\\n[0-9]+ up " + c.saved + "\\n$")))
        << keys;
    const test::Trace live = test::parse_trace(test::read_file(trace_path));
    const bool played = std::any_of(live.frames.begin(), live.frames.end(),
                                    [&](const test::TraceFrame& f) { return f.act == c.act; });
    EXPECT_EQ(played, c.act >= 0) << "act " << c.act;
    for (int other : {1, 2, 4}) {
        if (other == c.act) continue;
        EXPECT_FALSE(std::any_of(live.frames.begin(), live.frames.end(),
                                 [&](const test::TraceFrame& f) { return f.act == other; }))
            << "act " << other << " played";
    }

    // The replay, to the tick the window was closed at, shows the same frames.
    std::smatch end;
    ASSERT_TRUE(std::regex_match(live.end, end, std::regex("end tick=([0-9]+) closed")))
        << live.end;
    const auto replay_path = out_.path() / "replay.txt";
    const ProcessResult replay = test::run_process(
        {test::bin_path("i3demo").string(), "--headless", "--dir", dir_.path().string(), "--keys",
         keys_path.string(), "--trace", replay_path.string(), "--max-ticks", end[1].str()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    const test::Trace again = test::parse_trace(test::read_file(replay_path));
    ASSERT_EQ(again.frames.size(), live.frames.size());
    for (std::size_t i = 0; i < live.frames.size(); ++i)
        EXPECT_EQ(again.frames[i].crc, live.frames[i].crc) << "frame " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Maps, WindowMapTest,
    ::testing::Values(MapCase{"DefaultUpJumps", {}, "Up", "kp7", 1},
                      MapCase{"DefaultDownPunches", {}, "Down", "kp5", 4},
                      MapCase{"NoneLeavesUpAlone", {"--map", "none"}, "Up", "up", -1},
                      MapCase{"AddedLetterWalks", {"--map", "a=kp4"}, "a", "kp4", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- without a display

using test::EnvVar;

// A display that is not there: no DISPLAY (nor WAYLAND_DISPLAY) at all, or a
// DISPLAY naming an X server that does not run; SDL_VIDEODRIVER unset (SDL
// would choose among every driver it has, down to "offscreen") or naming
// x11. XDG_RUNTIME_DIR is an empty folder, so that no Wayland compositor of
// the machine running the tests is found at its default socket either.
struct NoDisplayCase {
    const char* name;
    const char* display;      // DISPLAY, or unset
    const char* video_driver; // SDL_VIDEODRIVER, or unset
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {
  protected:
    void SetUp() override { test::write_demo(dir_.path()); }

    // `i3demo --dir DATA extra...`, killed after 15 s: 1000 ticks take 55 s
    // in real time (a window nobody sees), a fraction of a second headless.
    ProcessResult run(std::vector<std::string> extra) {
        std::vector<std::string> argv{test::bin_path("i3demo").string(), "--dir",
                                      dir_.path().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return test::run_process(argv, "", 15s);
    }

    test::TempDir dir_;
    test::TempDir runtime_;
    EnvVar display_{"DISPLAY", GetParam().display};
    EnvVar wayland_display_{"WAYLAND_DISPLAY", nullptr};
    EnvVar wayland_socket_{"WAYLAND_SOCKET", nullptr};
    EnvVar video_driver_{"SDL_VIDEODRIVER", GetParam().video_driver};
    EnvVar runtime_dir_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
};

// One line says there is no display, and the run goes on headless: on the
// virtual clock, with the headless run's outputs.
TEST_P(NoDisplayTest, RunsHeadlessAndSaysSo) {
    const auto trace_path = runtime_.path() / "trace.txt";
    const ProcessResult r = run({"--max-ticks", "1000", "--trace", trace_path.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(
        r.err,
        std::regex("i3demo: cannot open a window \\(no display[^\n]*\\); running headless\n")))
        << r.err;
    EXPECT_EQ(r.out, "       OK!  XMS ! \n");
    EXPECT_EQ(test::parse_trace(test::read_file(trace_path)).end, "end tick=1000 limit");
}

TEST_P(NoDisplayTest, WindowInsistsAndFails) {
    const ProcessResult r = run({"--window"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("i3demo: --window: cannot open a window: no display[^\n]*\n")))
        << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Environments, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"NoDisplaySet", nullptr, nullptr},
                                           NoDisplayCase{"DeadXServer", ":4093", nullptr},
                                           NoDisplayCase{"DeadXServerAskedForX11", ":4093", "x11"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveKeysTest, NeedsALiveRun) {
    test::TempDir dir;
    test::write_demo(dir.path());
    const ProcessResult r =
        test::run_process({test::bin_path("i3demo").string(), "--dir", dir.path().string(),
                           "--headless", "--save-keys", (dir.path() / "k.txt").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "i3demo: --save-keys: only a run in a window has live keys to save\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "k.txt"));
}

} // namespace
