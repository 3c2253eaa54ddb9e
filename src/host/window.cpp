#include "host/window.h"

#include "host/frame.h"
#include "host/png_writer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace host {

namespace {

// A screenshot's name: i3demo-YYYYMMDD-HHMMSS.png, with -2, -3, ... when
// that name is taken.
std::filesystem::path screenshot_name() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path name = std::string("i3demo-") + stamp + ".png";
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = std::string("i3demo-") + stamp + "-" + std::to_string(n) + ".png";
    return name;
}

} // namespace

Window::Window(const Options& opts) : view_(opts) {}

void Window::attach(pc::Machine& m, KeyFeed& keys) {
    machine_ = &m;
    keys_ = &keys;
    clock_ = RealTimeClock();
    m.set_real_time_host(this);
}

void Window::show_final() {
    show_if_changed();
}

pc::Cycles Window::now() {
    return clock_.now();
}

void Window::show_if_changed() {
    const std::uint64_t g = machine_->vga().generation();
    if (shown_generation_ == g) return;
    shown_generation_ = g;
    view_.show(machine_->vga());
}

bool Window::wait_until(pc::Cycles due) {
    clock_.catch_up(due);
    show_if_changed();
    bool news = false;
    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e))
            news |= handle(e);
        // Script keys due by now go first: one due with `due` itself comes
        // before the event at `due`, as headless.
        const pc::Cycles now = clock_.now();
        news |= keys_->feed_script(now);
        if (news) return false;
        if (now >= due) return true;
        // Whole milliseconds, rounded up: waking a little late is harmless,
        // waking early would only wait again.
        const auto left = clock_.until(std::min(due, keys_->next_script_due()));
        const int ms =
            left >= std::chrono::seconds(1)
                ? 1000
                : static_cast<int>(std::max<std::int64_t>((left.count() + 999999) / 1000000, 1));
        if (SDL_WaitEventTimeout(&e, ms)) news |= handle(e);
    }
}

bool Window::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        machine_->request_stop(pc::StopReason::WindowClosed);
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            machine_->request_stop(pc::StopReason::WindowClosed);
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!keys_->any_down()) return false;
            keys_->release_all(clock_.now());
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            view_.redraw();
            return false;
        default:
            return false;
        }
    case SDL_RENDER_TARGETS_RESET:
        view_.redraw();
        return false;
    case SDL_RENDER_DEVICE_RESET:
        view_.textures_lost();
        return false;
    case SDL_KEYDOWN:
        return handle_key(e.key, true);
    case SDL_KEYUP:
        return handle_key(e.key, false);
    default:
        return false;
    }
}

bool Window::handle_key(const SDL_KeyboardEvent& k, bool down) {
    // The emulated keyboard repeats held keys at its own typematic rate.
    if (k.repeat) return false;
    const SDL_Scancode sc = k.keysym.scancode;
    // Only a key going down is a hotkey. A key going up always goes on:
    // Enter pressed before Alt is down in the emulated keyboard and must go
    // up there, Alt or not; the key feed takes no release of a key that is
    // not down (the hotkey's own Enter or F12).
    if (down && sc == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
        view_.toggle_fullscreen();
        return false;
    }
    if (down && sc == SDL_SCANCODE_F12) {
        screenshot();
        return false;
    }
    const pc::KeyDef* key = pc::key_by_sdl(sc);
    if (!key) return false;
    const pc::Cycles at = clock_.now();
    return down ? keys_->key_down(at, *key) : keys_->key_up(at, *key);
}

void Window::screenshot() {
    ScreenFrame frame; // black, unless the screen is in mode 13h
    if (machine_->vga().mode() == 0x13) capture_frame(*machine_, frame);
    const std::filesystem::path name = screenshot_name();
    try {
        write_png(name, frame);
        std::fprintf(stderr, "i3demo: screenshot %s\n", name.c_str());
    } catch (const OutputError& e) {
        std::fprintf(stderr, "i3demo: screenshot: %s\n", e.what());
    }
}

} // namespace host
