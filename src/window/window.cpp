/*
 * Connects a run to the window module: the constructor turns options and the last run's state into
 * a config and opens the window, and the destructor saves the geometry before closing it. In
 * between, take_events drains the waiting events and wait_events sleeps for at most one; both pass
 * what they get to handle, which feeds the run's live keys, stops the run or takes a screenshot.
 * The notice fields are shared: screenshot sets them, update_title shows and expires them, and
 * show draws the frame they ask for.
 */
#include "window/window.h"

#include "window/notice_frame.h"
#include "window/screenshot.h"
#include "window/sdl_keys.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

static_assert(I3_WINDOW_PICTURE_WIDTH == pc::Vga::kWidth &&
              I3_WINDOW_PICTURE_HEIGHT == pc::Vga::kHeight);

// The module's controls are the pad table's, by number.
static_assert(I3_PAD_DPAD_LEFT == static_cast<int>(PadControl::DpadLeft) &&
              I3_PAD_DPAD_RIGHT == static_cast<int>(PadControl::DpadRight) &&
              I3_PAD_DPAD_UP == static_cast<int>(PadControl::DpadUp) &&
              I3_PAD_DPAD_DOWN == static_cast<int>(PadControl::DpadDown) &&
              I3_PAD_SOUTH == static_cast<int>(PadControl::South) &&
              I3_PAD_EAST == static_cast<int>(PadControl::East) &&
              I3_PAD_WEST == static_cast<int>(PadControl::West) &&
              I3_PAD_NORTH == static_cast<int>(PadControl::North) &&
              I3_PAD_START == static_cast<int>(PadControl::Start) &&
              I3_PAD_BACK == static_cast<int>(PadControl::Back));

// The live input's control for the module's; nothing for a number of
// another build.
std::optional<PadControl> pad_control(int control) {
    // The cast is only reached inside this range, whose ends the assertion above ties to DpadLeft
    // and Back.
    if (control < I3_PAD_DPAD_LEFT || control > I3_PAD_BACK) return std::nullopt;
    return static_cast<PadControl>(control);
}

} // namespace

i3_window_config window_config(const WindowOptions& opts, const std::optional<WindowState>& last) {
    i3_window_config c{};
    // The zeroed struct leaves has_position at 0 unless a whole place is copied in below.
    c.size = sizeof c;
    c.scale = opts.scale;
    c.filter = static_cast<int>(opts.filter);
    c.integer = opts.integer;
    c.no_aspect = opts.no_aspect;
    c.fullscreen = opts.fullscreen;
    c.render = static_cast<int>(opts.render);
    // The last run's size and place, unless a scale is asked for (on the
    // command line or in the settings); its fullscreen, unless that is.
    if (last && !opts.was_given("--scale")) {
        c.width = last->width;
        c.height = last->height;
        // A place counts only as a pair: a state of 640 by 480 without x and y sets the size and
        // leaves has_position 0.
        if (last->x && last->y) {
            c.has_position = 1;
            c.x = *last->x;
            c.y = *last->y;
        }
    }
    // Decided apart from the scale: with --scale given and --fullscreen not, the last size is
    // dropped but the last fullscreen still applies.
    if (last && !opts.was_given("--fullscreen")) c.fullscreen = last->fullscreen;
    return c;
}

namespace {

std::optional<WindowState> last_state(const XdgEnvironment& xdg) {
    const std::optional<std::filesystem::path> file = window_state_path(xdg);
    // No path and no readable state look the same to window_config, which then goes by the options
    // alone.
    return file ? read_window_state(*file) : std::nullopt;
}

} // namespace

Window::Window(const i3_window_module& module, const WindowOptions& opts, const XdgEnvironment& xdg)
    : module_(module), map_(opts.key_map), xdg_(xdg),
      screenshot_dir_(screenshot_dir(opts.screenshot_dir, xdg_)) {
    const i3_window_config config = window_config(opts, last_state(xdg_));
    char why[1024] = "";
    window_ = module_.open(&config, why, sizeof why);
    // Throwing here means the destructor never runs, so keep_state and close never get a null
    // window.
    if (!window_) throw WindowUnavailable(why);
}

Window::~Window() {
    // The geometry is asked of the open window, so this must come before close.
    keep_state();
    module_.close(window_);
}

void Window::keep_state() {
    // What the next run starts with; a state that cannot be kept is said,
    // and nothing else happens.
    const std::optional<std::filesystem::path> file = window_state_path(xdg_);
    if (!file) return;
    i3_window_geometry g{};
    g.size = sizeof g;
    // Without a usable size nothing is written, and the file of an earlier run stays as it was.
    if (!module_.geometry(window_, &g) || g.width <= 0 || g.height <= 0) return;
    WindowState s;
    s.width = g.width;
    s.height = g.height;
    if (g.has_position) {
        s.x = g.x;
        s.y = g.y;
    }
    s.fullscreen = g.fullscreen != 0;
    // A value returned here is the reason for a failure; success returns nothing.
    if (const std::optional<std::string> why = write_window_state(*file, s))
        std::fprintf(stderr, "i3demo: the window's size is not kept: %s\n", why->c_str());
}

bool Window::show_failure(const std::string& text, std::string& why) {
    char reason[1024] = "";
    if (module_.message_box(window_, "i3demo: start-up failure", text.c_str(), reason,
                            sizeof reason))
        return true;
    why = reason;
    return false;
}

std::chrono::nanoseconds Window::time() {
    return RealTimeClock::steady_source()();
}

void Window::show(pc::Machine& m) {
    m.vga().visible_rgb(rgb_.data());
    // The frame goes into the RGB copy, not into video memory, so showing again without it is
    // enough to remove it.
    if (notice_frame_) draw_notice_frame(rgb_, *notice_frame_);
    module_.show(window_, rgb_.data());
}

// The title: a notice for its two seconds, else "press a key" while the
// program waits for one in getch, else the name.
std::optional<std::chrono::steady_clock::duration> Window::update_title(pc::Machine& m) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> left;
    std::string title = "i3demo";
    if (notice_ && now < notice_until_) {
        title += " - " + *notice_;
        left = notice_until_ - now;
    } else {
        notice_.reset();
        if (m.waiting_for_key()) title += " - press a key";
        if (notice_frame_) {
            // The picture again, without the frame.
            notice_frame_.reset();
            show(m);
        }
    }
    // This runs at every wait, so the module is called only when the text differs from the last
    // one set.
    if (title != title_) {
        title_ = title;
        module_.set_title(window_, title_.c_str());
    }
    return left;
}

void Window::take_events(HostRun& run) {
    i3_window_event e;
    update_title(run.machine());
    // A timeout of 0 takes what is already queued and ends at the first call that has no event.
    while (module_.next_event(window_, 0, &e))
        handle(run, e);
}

void Window::wait_events(HostRun& run, std::chrono::nanoseconds left) {
    // The wait is cut to the notice's remaining time when that is shorter. The cast to
    // milliseconds drops the fraction, so 1 is added: with 300.4 ms left the wait is 301 ms, and
    // the next update_title finds the notice expired instead of waking just too early.
    int ms = wait_ms(left);
    // A notice in the title goes when its time is up.
    if (const auto notice_left = update_title(run.machine()))
        ms = std::clamp(
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*notice_left).count()) +
                1,
            1, ms);
    i3_window_event e;
    // At most one event is handled for each wait; others stay queued for the next call.
    if (module_.next_event(window_, ms, &e)) handle(run, e);
}

void Window::handle(HostRun& run, const i3_window_event& e) {
    LiveKeys& live = run.live();
    switch (e.type) {
    case I3_WINDOW_CLOSED:
        run.stop(pc::StopReason::HostClosed);
        break;
    case I3_WINDOW_FOCUS_LOST:
        live.release_all();
        break;
    case I3_WINDOW_SCREENSHOT:
        screenshot(run.machine());
        break;
    case I3_WINDOW_KEY:
        // A scancode without an entry in the key table is ignored.
        if (const pc::KeyDef* key = key_by_sdl(e.scancode)) live.host_key(*key, e.down != 0);
        break;
    case I3_WINDOW_PAD_GONE:
        live.pad_gone(e.pad);
        break;
    case I3_WINDOW_PAD_BUTTON:
        if (const std::optional<PadControl> c = pad_control(e.control))
            live.pad_control(e.pad, *c, e.down != 0);
        break;
    case I3_WINDOW_PAD_STICK:
        // Keeps the stick within the range passed on: 1.2 becomes 1.0.
        live.pad_stick(e.pad, std::clamp(e.stick, -1.0, 1.0));
        break;
    default:
        break;
    }
}

void Window::screenshot(pc::Machine& m) {
    const ScreenshotResult r = window_screenshot(m, screenshot_dir_, xdg_);
    std::fprintf(stderr, "i3demo: %s\n", r.line.c_str());
    notice_ = r.line;
    // A second screenshot replaces the notice and starts its time again: taken one second after
    // the first, it keeps the title until three seconds after the first.
    notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
    // In fullscreen no title shows: the picture says it, with a frame.
    i3_window_geometry g{};
    g.size = sizeof g;
    // If the geometry cannot be had, this counts as not fullscreen and only the title tells the
    // result.
    if (module_.geometry(window_, &g) && g.fullscreen) {
        notice_frame_ = r.saved;
        show(m);
    } else if (notice_frame_) {
        // A frame from an earlier fullscreen screenshot may still be up after leaving fullscreen;
        // it is cleared before the picture is shown again.
        notice_frame_.reset();
        show(m);
    }
    update_title(m);
}

} // namespace host
