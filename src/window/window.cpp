#include "window/window.h"

#include "window/screenshot.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace host {

namespace {

// The pad control of a game controller button; nothing for the others.
std::optional<PadControl> pad_control(std::uint8_t button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadControl::South;
    case SDL_CONTROLLER_BUTTON_B:
        return PadControl::East;
    case SDL_CONTROLLER_BUTTON_X:
        return PadControl::West;
    case SDL_CONTROLLER_BUTTON_Y:
        return PadControl::North;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadControl::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadControl::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadControl::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadControl::DpadRight;
    default:
        return std::nullopt;
    }
}

std::uint32_t pad_number(SDL_JoystickID id) {
    return static_cast<std::uint32_t>(id);
}

} // namespace

Gamepads::Gamepads() {
    // SDL would otherwise poll its events every millisecond while a pad is
    // plugged in, instead of sleeping in the display's own wait.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    running_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Gamepads::update() {
    if (running_) SDL_GameControllerUpdate();
}

Gamepads::~Gamepads() {
    for (SDL_GameController* c : open_)
        SDL_GameControllerClose(c);
    if (running_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::added(int device_index) {
    if (!running_) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (SDL_GameController* c : open_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(device_index)) open_.push_back(c);
}

void Gamepads::removed(std::int32_t instance_id) {
    std::erase_if(open_, [&](SDL_GameController* c) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != instance_id) return false;
        SDL_GameControllerClose(c);
        return true;
    });
}

Window::Window(const Options& opts)
    : view_(opts), map_(opts.key_map), xdg_(xdg_here()),
      screenshot_dir_(screenshot_dir(opts.screenshot_dir, xdg_)) {}

Window::~Window() {
    // What the next run starts with; a state that cannot be kept is said,
    // and nothing else happens.
    if (const auto file = window_state_path(xdg_)) {
        view_.note_geometry();
        if (const auto why = write_window_state(*file, view_.state()))
            std::fprintf(stderr, "i3demo: the window's size is not kept: %s\n", why->c_str());
    }
}

void Window::attach(pc::Machine& m, KeyFeed& keys) {
    machine_ = &m;
    keys_ = &keys;
    live_.emplace(keys, map_);
    clock_ = RealTimeClock();
    m.set_real_time_host(this);
}

void Window::show_final() {
    show_if_changed();
}

bool Window::show_failure(const std::string& text, std::string& why) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "i3demo: start-up failure", text.c_str(),
                                 view_.sdl_window()) == 0)
        return true;
    why = SDL_GetError();
    return false;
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
        view_.set_title(title);
    }
    return left;
}

bool Window::wait_until(pc::Cycles due) {
    clock_.catch_up(due);
    show_if_changed();
    bool news = false;
    SDL_Event e;
    for (;;) {
        const auto notice_left = update_title();
        pads_.update();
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
        int ms =
            left >= std::chrono::seconds(1)
                ? 1000
                : static_cast<int>(std::max<std::int64_t>((left.count() + 999999) / 1000000, 1));
        if (pads_.any_open()) ms = std::min(ms, Gamepads::kPollMs);
        if (notice_left)
            ms = std::clamp(
                static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(*notice_left).count()) +
                    1,
                1, ms);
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
            return live_->release_all(clock_.now());
        case SDL_WINDOWEVENT_EXPOSED:
            view_.redraw();
            return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            view_.note_geometry();
            view_.redraw();
            return false;
        case SDL_WINDOWEVENT_MOVED:
            view_.note_geometry();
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
    case SDL_CONTROLLERDEVICEADDED:
        pads_.added(e.cdevice.which);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED: {
        const bool took = live_->pad_gone(clock_.now(), pad_number(e.cdevice.which));
        pads_.removed(e.cdevice.which);
        return took;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const std::optional<PadControl> c = pad_control(e.cbutton.button);
        return c && live_->pad_control(clock_.now(), pad_number(e.cbutton.which), *c,
                                       e.type == SDL_CONTROLLERBUTTONDOWN);
    }
    case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return false;
        return live_->pad_stick(clock_.now(), pad_number(e.caxis.which),
                                std::max(e.caxis.value / 32767.0, -1.0));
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
    return key && live_->host_key(clock_.now(), *key, down);
}

void Window::screenshot() {
    const ScreenshotResult r = window_screenshot(*machine_, screenshot_dir_, xdg_);
    std::fprintf(stderr, "i3demo: %s\n", r.line.c_str());
    notice_ = r.line;
    notice_until_ = std::chrono::steady_clock::now() + kNoticeTime;
    update_title();
}

} // namespace host
