// Where the window opens and what it keeps for the next start, on a private
// X server of 1280 x 1024, bare and under real window managers (openbox,
// fluxbox: each where it is installed): a window reopens where it was
// closed, its frame at the same place at every start; a remembered size
// larger than the screen opens fitted to it, frame and all, and that is
// what is kept.
#include "support/demo_data.h"
#include "support/env_var.h"
#include "support/fixture.h"
#include "support/process.h"
#include "window/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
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

class PlacementTest : public ::testing::TestWithParam<const char*> {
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

    // One run in a window: once the window has settled (the window manager
    // has framed it, and a fitted window has taken its frame into account),
    // where it is; then it is closed as a user closes it.
    std::optional<Placed> run_once() {
        std::optional<Placed> seen;
        const test::ProcessResult r = test::run_process(
            {test::bin_path("i3demo").string(), "--window", "--dir", data_.path().string()}, "",
            60s, [&](int pid) {
                const auto window = x_->find_window("i3demo", 20s);
                if (!window) {
                    ADD_FAILURE() << "no window appeared";
                    ::kill(pid, SIGKILL);
                    return;
                }
                // The same place and size twice in a row, a beat apart.
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                std::optional<Placed> before;
                do {
                    std::this_thread::sleep_for(300ms);
                    before = seen;
                    seen = placed(x_->display(), *window);
                } while (std::chrono::steady_clock::now() < deadline &&
                         !(before && seen && before->x == seen->x && before->y == seen->y &&
                           before->w == seen->w && before->h == seen->h));
                if (!x_->close(*window)) ADD_FAILURE() << "the window could not be closed";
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
TEST_P(PlacementTest, ReopensWithItsFrameWhereItWas) {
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
TEST_P(PlacementTest, ARememberedSizeLargerThanTheScreenIsFittedToIt) {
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

INSTANTIATE_TEST_SUITE_P(WindowManagers, PlacementTest,
                         ::testing::Values("none", "openbox", "fluxbox"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
