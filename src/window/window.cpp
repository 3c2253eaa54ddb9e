#include "window/window.h"

#include "window/screenshot.h"
#include "window/sdl_keys.h"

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

Window::Window(const Options& opts) : view_(opts), map_(opts.key_map) {}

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

bool Window::wait_until(pc::Cycles due) {
    show_if_changed();
    return wait_in_real_time(clock_, *live_, *this, due);
}

bool Window::take_events() {
    bool news = false;
    pads_.update();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        news |= handle(e);
    return news;
}

bool Window::wait_events(pc::Cycles until) {
    int ms = wait_ms(clock_.until(until));
    if (pads_.any_open()) ms = std::min(ms, Gamepads::kPollMs);
    SDL_Event e;
    return SDL_WaitEventTimeout(&e, ms) && handle(e);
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
            live_->release_all();
            return false;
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
        handle_key(e.key, true);
        return false;
    case SDL_KEYUP:
        handle_key(e.key, false);
        return false;
    case SDL_CONTROLLERDEVICEADDED:
        pads_.added(e.cdevice.which);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        live_->pad_gone(pad_number(e.cdevice.which));
        pads_.removed(e.cdevice.which);
        return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const std::optional<PadControl> c = pad_control(e.cbutton.button))
            live_->pad_control(pad_number(e.cbutton.which), *c, e.type == SDL_CONTROLLERBUTTONDOWN);
        return false;
    case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            live_->pad_stick(pad_number(e.caxis.which), std::max(e.caxis.value / 32767.0, -1.0));
        return false;
    default:
        return false;
    }
}

void Window::handle_key(const SDL_KeyboardEvent& k, bool down) {
    // The emulated keyboard repeats held keys at its own typematic rate.
    if (k.repeat) return;
    const SDL_Scancode sc = k.keysym.scancode;
    // Only a key going down is a hotkey. A key going up always goes on:
    // Enter pressed before Alt is down in the emulated keyboard and must go
    // up there, Alt or not; the key feed takes no release of a key that is
    // not down (the hotkey's own Enter or F12).
    if (down && sc == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
        view_.toggle_fullscreen();
        return;
    }
    if (down && sc == SDL_SCANCODE_F12) {
        screenshot();
        return;
    }
    if (const pc::KeyDef* key = key_by_sdl(sc)) live_->host_key(*key, down);
}

void Window::screenshot() {
    const std::string line = window_screenshot(*machine_);
    std::fprintf(stderr, "i3demo: %s\n", line.c_str());
}

} // namespace host
