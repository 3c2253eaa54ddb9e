// The window on a private X server of 1280 x 1024, bare and under real
// window managers (openbox, fluxbox: each where it is installed). Where it
// opens and what it keeps for the next start: a window reopens where it
// was closed, its frame at the same place at every start; a remembered
// size larger than the screen opens fitted to it, frame and all, and that
// is what is kept. In fullscreen, F12's sign on the picture.
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"
#include "window/layout.h"
#include "window/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kScreenW = 1280, kScreenH = 1024;

// A window manager on the test's X server, for as long as this lives.
class WindowManager {
  public:
    // Nothing to start for "none"; otherwise started, and ready once it has
    // announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
    WindowManager(const std::string& name, const std::string& display) {
        if (name == "none") return;
        const std::optional<std::string> program = test::find_program(name);
        if (!program) {
            why_ = name + " is not installed (scripts/install-deps installs openbox)";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(program->c_str(), name.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Display* d = XOpenDisplay(display.c_str());
        const Atom check = d ? XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False) : None;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool ready = false;
        while (d && !ready && std::chrono::steady_clock::now() < deadline) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            ready = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                       &type, &format, &n, &after, &data) == Success &&
                    n == 1;
            if (data) XFree(data);
            if (!ready) std::this_thread::sleep_for(50ms);
        }
        if (d) XCloseDisplay(d);
        // Settled: its decorations and panels in place.
        if (ready) std::this_thread::sleep_for(500ms);
        if (!ready) why_ = name + " did not start";
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        // Asked to end, then made to (fluxbox can hang in its own handler).
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Why there is none, when one was asked for.
    const std::optional<std::string>& why() const { return why_; }

  private:
    pid_t pid_ = -1;
    std::optional<std::string> why_;
};

// A window's place and size on the screen, and its frame's.
struct Placed {
    int x = 0, y = 0, w = 0, h = 0;          // the window itself, absolute
    int left = 0, right = 0, top = 0, bottom = 0; // _NET_FRAME_EXTENTS
};

std::optional<Placed> placed(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return std::nullopt;
    std::optional<Placed> p;
    XWindowAttributes a{};
    Window child;
    int x = 0, y = 0;
    if (XGetWindowAttributes(d, window, &a) &&
        XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
        p = Placed{x, y, a.width, a.height};
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4,
                               False, XA_CARDINAL, &type, &format, &n, &after,
                               &data) == Success &&
            n == 4 && format == 32) {
            const auto* e = reinterpret_cast<const long*>(data);
            p->left = static_cast<int>(e[0]);
            p->right = static_cast<int>(e[1]);
            p->top = static_cast<int>(e[2]);
            p->bottom = static_cast<int>(e[3]);
        }
        if (data) XFree(data);
    }
    XCloseDisplay(d);
    return p;
}

class WindowManagerTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        std::string why;
        x_ = test::XServer::start(why);
        if (!x_) GTEST_SKIP() << "no X server for the window tests: " << why;
        wm_ = std::make_unique<WindowManager>(GetParam(), x_->display());
        if (wm_->why()) GTEST_SKIP() << *wm_->why();
        test::write_demo(data_.path());
    }

    fs::path state_file() const {
        return home_.path() / ".local" / "state" / "i3demo" / "window.toml";
    }
    void remember(const std::string& text) const {
        fs::create_directories(state_file().parent_path());
        std::ofstream(state_file()) << text;
    }

    // Runs `i3demo --window --dir DATA extra...`; once its window is
    // there, `play` gets it, and closes it as a user does.
    test::ProcessResult run(std::vector<std::string> extra,
                            const std::function<void(unsigned long)>& play) {
        std::vector<std::string> argv{test::bin_path("i3demo").string(), "--window", "--dir",
                                      data_.path().string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return test::run_process(argv, "", 60s, [&](int pid) {
            const auto window = x_->find_window("i3demo", 20s);
            if (!window) {
                ADD_FAILURE() << "no window appeared";
            } else {
                play(*window);
                if (!x_->close(*window)) ADD_FAILURE() << "the window could not be closed";
            }
            if (HasFailure()) ::kill(pid, SIGKILL);
        });
    }

    // One run: once the window has settled (the window manager has framed
    // it, and a fitted window has taken its frame into account), where it
    // is.
    std::optional<Placed> run_once() {
        std::optional<Placed> seen;
        const test::ProcessResult r = run({}, [&](unsigned long window) {
            // The same place and size twice in a row, a beat apart.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            std::optional<Placed> before;
            do {
                std::this_thread::sleep_for(300ms);
                before = seen;
                seen = placed(x_->display(), window);
            } while (std::chrono::steady_clock::now() < deadline &&
                     !(before && seen && before->x == seen->x && before->y == seen->y &&
                       before->w == seen->w && before->h == seen->h));
        });
        EXPECT_EQ(r.status, 0) << r.err;
        return seen;
    }

    std::string kept() const { return test::read_file(state_file()); }

    std::unique_ptr<test::XServer> x_;
    std::unique_ptr<WindowManager> wm_;
    test::TempDir data_;
    test::TempDir home_;
    test::EnvVar home_var_{"HOME", home_.path().c_str()};
    test::EnvVar config_home_{"XDG_CONFIG_HOME", nullptr};
    test::EnvVar state_home_{"XDG_STATE_HOME", nullptr};
};

// The place kept is the frame's: it opens there again, at every start,
// never a frame's width further down and right.
TEST_P(WindowManagerTest, ReopensWithItsFrameWhereItWas) {
    const std::string state = "width = 640\nheight = 480\nx = 200\ny = 150\nfullscreen = false\n";
    remember(state);
    for (int start = 1; start <= 3; ++start) {
        const std::optional<Placed> p = run_once();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->x - p->left, 200) << "start " << start;
        EXPECT_EQ(p->y - p->top, 150) << "start " << start;
        EXPECT_EQ(p->w, 640);
        EXPECT_EQ(p->h, 480);
        EXPECT_NE(kept().find("\nwidth = 640\nheight = 480\nx = 200\ny = 150\n"),
                  std::string::npos)
            << "start " << start << ": " << kept();
    }
}

// A size remembered from a larger screen, or the largest a state may say:
// the window, with its frame, opens inside the screen, and what it was is
// what is kept.
TEST_P(WindowManagerTest, ARememberedSizeLargerThanTheScreenIsFittedToIt) {
    for (const char* state : {"width = 2400\nheight = 1800\nx = 10\ny = 10\n",
                              "width = 16384\nheight = 16384\n"}) {
        remember(state);
        const std::optional<Placed> p = run_once();
        ASSERT_TRUE(p) << state;
        EXPECT_GE(p->x - p->left, 0) << state;
        EXPECT_GE(p->y - p->top, 0) << state;
        EXPECT_LE(p->x + p->w + p->right, kScreenW) << state;
        EXPECT_LE(p->y + p->h + p->bottom, kScreenH) << state;
        const std::string expected = "width = " + std::to_string(p->w) +
                                     "\nheight = " + std::to_string(p->h) +
                                     "\nx = " + std::to_string(p->x - p->left) +
                                     "\ny = " + std::to_string(p->y - p->top) + "\n";
        EXPECT_NE(kept().find(expected), std::string::npos) << state << "kept:\n" << kept();
    }
}

// Whether two colours are the same but for scaling's rounding.
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > 6 || d < -6) return false;
    }
    return true;
}

// Screenshots of `window` until `ok` holds for one (or the time is up).
std::optional<test::Image> wait_for(test::XServer& x, unsigned long window,
                                    const std::function<bool(const test::Image&)>& ok,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto img = x.screenshot(window); img && ok(*img)) return img;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// The window's colour at VGA pixel (vx, vy) of the picture it shows.
std::uint32_t at_pixel(const test::Image& img, int vx, int vy) {
    const host::Rect r = host::Layout{true, false}.picture({img.w, img.h});
    return img.at(r.x + (2 * vx + 1) * r.w / 640, r.y + (2 * vy + 1) * r.h / 400);
}

// F12 in fullscreen, where no title shows: a frame round the picture says
// what became of the screenshot (green: saved, red: not saved), for as
// long as the title's notice; the picture is itself again after, and the
// PNG has no frame.
TEST_P(WindowManagerTest, F12InFullscreenFramesThePictureSavedOrNot) {
    if (std::string(GetParam()) == "none") GTEST_SKIP() << "fullscreen needs a window manager";
    std::ofstream(home_.path() / "file") << "x";
    struct Case {
        fs::path folder;
        std::uint32_t sign;
    };
    for (const Case& c : {Case{home_.path() / "shots", 0x30D050},
                          Case{home_.path() / "file" / "shots", 0xE03030}}) {
        std::optional<test::Image> before, during, after;
        std::chrono::steady_clock::duration shown{};
        const test::ProcessResult r =
            run({"--fullscreen", "--screenshot-dir", c.folder.string()}, [&](unsigned long w) {
                // Fullscreen, and the demo's picture there.
                before = wait_for(
                    *x_, w,
                    [](const test::Image& i) {
                        return i.w == kScreenW && i.h == kScreenH &&
                               !near(at_pixel(i, 1, 100), 0);
                    },
                    20s);
                ASSERT_TRUE(before) << "no fullscreen picture";
                std::this_thread::sleep_for(500ms);
                before = x_->screenshot(w);
                x_->press("F12");
                const auto pressed = std::chrono::steady_clock::now();
                during = wait_for(
                    *x_, w, [&](const test::Image& i) { return near(at_pixel(i, 1, 100), c.sign); },
                    5s);
                after = wait_for(
                    *x_, w,
                    [&](const test::Image& i) { return !near(at_pixel(i, 1, 100), c.sign); },
                    5s);
                shown = std::chrono::steady_clock::now() - pressed;
            });
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(before && during && after) << c.folder;
        EXPECT_FALSE(near(at_pixel(*before, 1, 100), c.sign));
        // The frame is the edge only, and goes with the notice.
        EXPECT_TRUE(near(at_pixel(*during, 5, 100), at_pixel(*before, 5, 100)));
        EXPECT_TRUE(near(at_pixel(*after, 1, 100), at_pixel(*before, 1, 100)));
        EXPECT_GE(shown, 1500ms) << "the sign went before the title's notice";
    }
    // What was saved is the screen, without the frame.
    const auto shots = home_.path() / "shots";
    ASSERT_TRUE(fs::is_directory(shots));
    ASSERT_NE(fs::directory_iterator(shots), fs::directory_iterator());
    const fs::path png = fs::directory_iterator(shots)->path();
    const test::ProcessResult ppm =
        test::run_process({*test::find_program("convert"), png.string(), "-depth", "8", "ppm:-"});
    const auto img = test::parse_ppm(ppm.out);
    ASSERT_TRUE(img);
    EXPECT_FALSE(near(img->at(1, 100), 0x30D050));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowManagerTest,
                         ::testing::Values("none", "openbox", "fluxbox"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
