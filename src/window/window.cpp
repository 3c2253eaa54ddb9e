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

i3_window_config window_config(const Options& opts) {
    i3_window_config c{};
    c.size = sizeof c;
    c.scale = opts.scale;
    c.filter = opts.filter == Filter::Nearest ? I3_WINDOW_NEAREST : I3_WINDOW_SHARP_BILINEAR;
    c.integer = opts.integer;
    c.no_aspect = opts.no_aspect;
    c.fullscreen = opts.fullscreen;
    return c;
}

} // namespace

Window::Window(const i3_window_module& module, const Options& opts)
    : module_(module), map_(opts.key_map) {
    const i3_window_config config = window_config(opts);
    char why[1024] = "";
    window_ = module_.open(&config, why, sizeof why);
    if (!window_) throw WindowUnavailable(why);
}

Window::~Window() {
    module_.close(window_);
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

pc::Cycles Window::now() {
    return clock_.now();
}

void Window::show_if_changed() {
    const std::uint64_t g = machine_->vga().generation();
    if (shown_generation_ == g) return;
    shown_generation_ = g;
    machine_->vga().visible_rgb(rgb_.data());
    module_.show(window_, rgb_.data());
}

bool Window::wait_until(pc::Cycles due) {
    show_if_changed();
    return wait_in_real_time(clock_, *live_, *this, due);
}

bool Window::take_events() {
    bool news = false;
    i3_window_event e;
    while (module_.next_event(window_, 0, &e))
        news |= handle(e);
    return news;
}

bool Window::wait_events(pc::Cycles until) {
    i3_window_event e;
    return module_.next_event(window_, wait_ms(clock_.until(until)), &e) && handle(e);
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
    const std::string line = window_screenshot(*machine_);
    std::fprintf(stderr, "i3demo: %s\n", line.c_str());
}

} // namespace host
