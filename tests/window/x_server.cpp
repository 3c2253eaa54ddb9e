/*
 * Runs a virtual X server as a child process and lets tests act as its user: find, focus, resize
 * and close windows, press keys and read pixels back. XServer::start() comes first; it waits for
 * the server's display number and puts it in DISPLAY for this whole process, and the destructor
 * ends the server and clears DISPLAY. Input and window queries go through the xdotool and xprop
 * programs, while screenshots, close requests and MapWatch open Xlib connections of their own.
 */
#include "window/x_server.h"

#include "support/process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace test {

// Packs the three bytes as 0xRRGGBB. In a picture 10 wide, pixel (2, 1) starts at byte 36. The
// caller keeps x and y inside the picture.
std::uint32_t Image::at(int x, int y) const {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
        3;
    return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
}

// Takes the first directory with an executable of that name, as a shell would; an empty entry in
// PATH stands for the current directory.
std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string p = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// Reads a binary PPM with 8 bits a channel; other formats, a broken header or too few pixel bytes
// give no picture.
std::optional<Image> parse_ppm(const std::string& data) {
    std::size_t pos = 0;
    // Skips blanks and # comment lines, then takes everything up to the next blank. At the end of
    // the data it returns an empty string, which the number parsing below refuses by throwing.
    auto token = [&]() -> std::string {
        for (;;) {
            while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos])))
                ++pos;
            if (pos < data.size() && data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos])))
            ++pos;
        return data.substr(start, pos - start);
    };
    if (token() != "P6") return std::nullopt;
    Image img;
    try {
        img.w = std::stoi(token());
        img.h = std::stoi(token());
        if (std::stoi(token()) != 255) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Skipping more than one would be wrong: the first pixel byte may itself have the value of a
    // blank.
    ++pos; // the one blank after the header
    const std::size_t n = static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h) * 3;
    // The signs are tested first, so n is used only when both sides are positive. A picture of 2
    // by 1 needs 6 bytes; bytes after them are ignored.
    if (img.w <= 0 || img.h <= 0 || data.size() < pos + n) return std::nullopt;
    img.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    return img;
}

std::unique_ptr<XServer> XServer::start(std::string& why) {
    const std::optional<std::string> xvfb = find_program("Xvfb");
    if (!xvfb) {
        why = "Xvfb is not installed (scripts/install-deps installs it)";
        return nullptr;
    }
    // Checked before anything is forked, so a return here leaves nothing to clean up. xdotool()
    // below relies on this and doesn't test for a missing program again.
    for (const char* tool : {"xdotool", "convert"})
        if (!find_program(tool)) {
            why = std::string(tool) + " is not installed (scripts/install-deps installs it)";
            return nullptr;
        }
    int fds[2];
    if (::pipe(fds) != 0) {
        why = "no pipe";
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The server gets no terminal and its messages are dropped, so they don't mix with the
        // test's output.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The write end stays open across execl(), since pipe() doesn't mark it close-on-exec, and
        // Xvfb learns its number as text.
        const std::string fd = std::to_string(fds[1]);
        ::execl(xvfb->c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes its display number when it is ready for clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // A timeout and an interrupted wait both come back here to look at the deadline again.
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        const ssize_t got = ::read(fds[0], &c, 1);
        // The parent has closed its own write end, so a server that dies, or an execl() that
        // fails, ends the pipe and is seen at once instead of after 20 seconds. Otherwise "99" and
        // a newline give the number 99.
        if (got <= 0 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    // The child may still be running when the deadline passed without a word, so it is ended and
    // reaped either way.
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        why = "Xvfb did not start";
        return nullptr;
    }
    // From here the object owns the process, and its destructor ends it.
    std::unique_ptr<XServer> x(new XServer(pid, ":" + number));
    ::setenv("DISPLAY", x->display_.c_str(), 1);
    // As a user's run on an X desktop: SDL finds the display from DISPLAY.
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    return x;
}

// Waits for the server to exit, so no zombie remains. DISPLAY is one variable for the whole
// process, so two servers alive at once would overwrite each other's.
XServer::~XServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::unsetenv("DISPLAY");
}

// Fills out even when the tool fails; only exit status 0 counts as success.
bool XServer::xdotool(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{*find_program("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = run_process(argv, "", std::chrono::seconds(20));
    if (out) *out = r.out;
    return r.status == 0;
}

// Searches again every 50 ms, as a window may take a while to appear. A timeout of zero makes no
// search at all.
std::optional<unsigned long> XServer::find_window(const std::string& title,
                                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string out;
        // The title is read as a regular expression, anchored so that a longer title containing it
        // doesn't match. With several matches, stoul() stops at the end of the first line and so
        // takes the first id.
        if (xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}, &out) && !out.empty())
            return std::stoul(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// With --sync the tool waits for the focus to arrive. Keys sent below name no window and go to
// whichever has the focus, so this has to come before them.
void XServer::focus(unsigned long window) {
    xdotool({"windowfocus", "--sync", std::to_string(window)});
}

void XServer::key_down(const std::string& keysym) {
    xdotool({"keydown", keysym});
}
void XServer::key_up(const std::string& keysym) {
    xdotool({"keyup", keysym});
}

void XServer::press(const std::string& keysym, std::chrono::milliseconds hold) {
    key_down(keysym);
    std::this_thread::sleep_for(hold);
    key_up(keysym);
}

// Doesn't wait for the new size to take effect; a caller that depends on it has to poll size().
void XServer::resize(unsigned long window, int w, int h) {
    xdotool({"windowsize", std::to_string(window), std::to_string(w), std::to_string(h)});
}

std::string XServer::title(unsigned long window) {
    std::string out;
    xdotool({"getwindowname", std::to_string(window)}, &out);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// start() doesn't insist on xprop, so it is looked up here, and its absence gives an empty string.
std::string XServer::property(unsigned long window, const std::string& name) {
    const auto xprop = find_program("xprop");
    if (!xprop) return "";
    return run_process({*xprop, "-display", display_, "-id", std::to_string(window), name}, "",
                       std::chrono::seconds(20))
        .out;
}

std::optional<std::pair<int, int>> XServer::size(unsigned long window) {
    std::string out;
    if (!xdotool({"getwindowgeometry", "--shell", std::to_string(window)}, &out))
        return std::nullopt;
    // The tool prints lines such as WIDTH=640; -1 marks a value that didn't turn up, and then
    // there is no size.
    int w = -1, h = -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
    }
    if (w < 0 || h < 0) return std::nullopt;
    return std::pair{w, h};
}

namespace {

// Xlib's error handler is one plain function for the whole process and takes no user pointer, so
// the count has to be global.
int x_errors = 0;

// Returning lets the process go on, where Xlib's default handler would end it.
int count_x_error(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

// A colour channel of an X pixel, in 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // Without this the loop below would run forever, as a zero mask has no lowest bit to find.
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    // Scales to the full 8 bits whatever the channel's width. Mask 0xFF0000 on pixel 0x123456
    // gives 0x12 unchanged; a 5-bit channel has a mask of 31 after the shift, so 31 becomes 255
    // and 16 becomes 131.
    return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / mask);
}

} // namespace

// The window's pixels, read from the server (GetImage: one request and its
// reply; nothing waits for an event that might not come). A window that is
// gone or not shown is an X error, and then no picture.
std::optional<Image> XServer::screenshot(unsigned long window) {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return std::nullopt;
    x_errors = 0;
    const XErrorHandler before = XSetErrorHandler(count_x_error);
    std::optional<Image> img;
    XWindowAttributes a{};
    // Asking for the image of a window that isn't viewable is an X error, so its state is checked
    // first. It can still vanish between the two requests, which the error count catches.
    if (XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable && a.width > 0 &&
        a.height > 0) {
        if (XImage* x = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
            Image& i = img.emplace();
            i.w = a.width;
            i.h = a.height;
            i.rgb.reserve(static_cast<std::size_t>(i.w) * static_cast<std::size_t>(i.h) * 3);
            for (int y = 0; y < i.h; ++y)
                for (int px = 0; px < i.w; ++px) {
                    // XGetPixel deals with the image's byte order and depth, leaving only the
                    // masks to apply.
                    const unsigned long p = XGetPixel(x, px, y);
                    i.rgb.push_back(channel(p, x->red_mask));
                    i.rgb.push_back(channel(p, x->green_mask));
                    i.rgb.push_back(channel(p, x->blue_mask));
                }
            XDestroyImage(x);
        }
    }
    // Brings in errors still on their way while the counting handler is in place; after the next
    // line they would reach the one before.
    XSync(d, False);
    XSetErrorHandler(before);
    XCloseDisplay(d);
    if (x_errors) return std::nullopt;
    return img;
}

// Asks the window to close the way a window manager does for its close button, leaving the program
// to act on it. True means only that the event was sent, not that the window is gone.
bool XServer::close(unsigned long window) {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

MapWatch::MapWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    // Without a window manager every top-level window is a child of the
    // root, and its map a MapNotify there.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // The server has taken the selection once this returns, so a window mapped after the
    // constructor is not missed.
    XSync(display_, False);
}

MapWatch::~MapWatch() {
    if (display_) XCloseDisplay(display_);
}

// Returns the windows mapped since the watch began, in order, with one entry for each map, so a
// window shown twice is listed twice. Without a connection the list stays empty.
std::vector<unsigned long> MapWatch::mapped() {
    if (!display_) return mapped_;
    // Fetches what the server has already sent, so the loop empties the queue without waiting for
    // events to come.
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == MapNotify) mapped_.push_back(e.xmap.window);
    }
    return mapped_;
}

} // namespace test
