#include "window/window.h"

#include "window/screenshot.h"
#include "window/sdl_keys.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

static_assert(I3_WINDOW_PICTURE_WIDTH == pc::Vga::kWidth &&
              I3_WINDOW_PICTURE_HEIGHT == pc::Vga::kHeight);

// The live input's control for the module's.
std::optional<PadControl> pad_control(int control) {
    switch (control) {
    case I3_PAD_DPAD_LEFT:
        return PadControl::DpadLeft;
    case I3_PAD_DPAD_RIGHT:
        return PadControl::DpadRight;
    case I3_PAD_DPAD_UP:
        return PadControl::DpadUp;
    case I3_PAD_DPAD_DOWN:
        return PadControl::DpadDown;
    case I3_PAD_SOUTH:
        return PadControl::South;
    case I3_PAD_EAST:
        return PadControl::East;
    case I3_PAD_WEST:
        return PadControl::West;
    case I3_PAD_NORTH:
        return PadControl::North;
    case I3_PAD_START:
        return PadControl::Start;
    case I3_PAD_BACK:
        return PadControl::Back;
    default:
        return std::nullopt;
    }
}

} // namespace

i3_window_config window_config(const Options& opts, const std::optional<WindowState>& last) {
    i3_window_config c{};
    c.size = sizeof c;
    c.scale = opts.scale;
    c.filter = opts.filter == Filter::Nearest ? I3_WINDOW_NEAREST : I3_WINDOW_SHARP_BILINEAR;
    c.integer = opts.integer;
    c.no_aspect = opts.no_aspect;
    c.fullscreen = opts.fullscreen;
    c.render = opts.render == Render::Gpu         ? I3_WINDOW_RENDER_GPU
               : opts.render == Render::Processor ? I3_WINDOW_RENDER_PROCESSOR
                                                  : I3_WINDOW_RENDER_AUTO;
    // The last run's size and place, unless a scale is asked for (on the
    // command line or in the settings); its fullscreen, unless that is.
    if (last && !opts.was_given("--scale")) {
        c.width = last->width;
        c.height = last->height;
        if (last->x && last->y) {
            c.has_position = 1;
            c.x = *last->x;
            c.y = *last->y;
        }
    }
    if (last && !opts.was_given("--fullscreen")) c.fullscreen = last->fullscreen;
    return c;
}

namespace {

std::optional<WindowState> last_state(const XdgEnvironment& xdg) {
    const std::optional<std::filesystem::path> file = window_state_path(xdg);
    return file ? read_window_state(*file) : std::nullopt;
}

} // namespace

Window::Window(const i3_window_module& module, const Options& opts, const XdgEnvironment& xdg)
    : module_(module), map_(opts.key_map), xdg_(xdg),
      screenshot_dir_(screenshot_dir(opts.screenshot_dir, xdg_)) {
    const i3_window_config config = window_config(opts, last_state(xdg_));
    char why[1024] = "";
    window_ = module_.open(&config, why, sizeof why);
    if (!window_) throw WindowUnavailable(why);
}

Window::~Window() {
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
    if (!module_.geometry(window_, &g) || g.width <= 0 || g.height <= 0) return;
    WindowState s;
    s.width = g.width;
    s.height = g.height;
    if (g.has_position) {
        s.x = g.x;
        s.y = g.y;
    }
    s.fullscreen = g.fullscreen != 0;
    if (const std::optional<std::string> why = write_window_state(*file, s))
        std::fprintf(stderr, "i3demo: the window's size is not kept: %s\n", why->c_str());
}

void Window::attach(pc::Machine& m, KeyFeed& keys) {
    machine_ = &m;
    live_.emplace(keys, map_, [&m] { return m.timer().ticks(); });
    clock_ = RealTimeClock();
    m.set_real_time_host(this);
}

void Window::show_final() {
    show_if_changed();
}

bool Window::show_failure(const std::string& text, std::string& why) {
    char reason[1024] = "";
    if (module_.message_box(window_, "i3demo: start-up failure", text.c_str(), reason,
                            sizeof reason))
        return true;
    why = reason;
    return false;
}

void Window::show_if_changed() {
    const std::uint64_t g = machine_->vga().generation();
    if (shown_generation_ == g) return;
    shown_generation_ = g;
    machine_->vga().visible_rgb(rgb_.data());
    module_.show(window_, rgb_.data());
}

// The title: a notice for its two seconds, else "press a key" while the
// program waits for one in getch, else the name.
std::optional<std::chrono::steady_clock::duration> Window::update_title() {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> left;
    std::string title = "i3demo";
    if (notice_ && now < notice_until_) {
        title += " - " + *notice_;
        left = notice_until_ - now;
    } else {
        notice_.reset();
        if (machine_ && machine_->waiting_for_key()) title += " - press a key";
    }
    if (title != title_) {
        title_ = title;
        module_.set_title(window_, title_.c_str());
    }
    return left;
}

bool Window::wait_until(pc::Cycles due) {
    show_if_changed();
    return wait_in_real_time(clock_, *live_, *this, due);
}

bool Window::take_events() {
    bool news = false;
    i3_window_event e;
    update_title();
    while (module_.next_event(window_, 0, &e))
        news |= handle(e);
    return news;
}

bool Window::wait_events(pc::Cycles until) {
    int ms = wait_ms(clock_.until(until));
    // A notice in the title goes when its time is up.
    if (const auto notice_left = update_title())
        ms = std::clamp(
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*notice_left).count()) +
                1,
            1, ms);
    i3_window_event e;
    return module_.next_event(window_, ms, &e) && handle(e);
}

bool Window::handle(const i3_window_event& e) {
    switch (e.type) {
    case I3_WINDOW_CLOSED:
        machine_->request_stop(pc::StopReason::WindowClosed);
        return true;
    case I3_WINDOW_FOCUS_LOST:
        live_->release_all();
        return false;
    case I3_WINDOW_SCREENSHOT:
        screenshot();
        return false;
    case I3_WINDOW_KEY:
        if (const pc::KeyDef* key = key_by_sdl(e.scancode)) live_->host_key(*key, e.down != 0);
        return false;
    case I3_WINDOW_PAD_GONE:
        live_->pad_gone(e.pad);
        return false;
    case I3_WINDOW_PAD_BUTTON:
        if (const std::optional<PadControl> c = pad_control(e.control))
            live_->pad_control(e.pad, *c, e.down != 0);
        return false;
    case I3_WINDOW_PAD_STICK:
        live_->pad_stick(e.pad, std::clamp(e.stick, -1.0, 1.0));
        return false;
    default:
        return false;
    }
}

void Window::screenshot() {
    const ScreenshotResult r = window_screenshot(*machine_, screenshot_dir_, xdg_);
    std::fprintf(stderr, "i3demo: %s\n", r.line.c_str());
    notice_ = r.line;
    notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
    update_title();
}

} // namespace host
